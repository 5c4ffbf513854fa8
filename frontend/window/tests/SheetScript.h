// A script for a modal sheet under test: its steps run one at each fire of a modal timer, so that
// a test clicks, types and looks while the sheet's modal loop runs (the fake backend's clock moves
// on whenever the loop waits).
#pragma once
#include <functional>
#include <vector>

#include "Corvanta/Frontend/Window/RunLoop.h"

namespace Corvanta::Frontend::Window {

class SheetScript {
 public:
  static constexpr uint32_t kStepUs = 150000;  // longer than the licence sheet's check

  SheetScript(RunLoop& loop, std::vector<std::function<void()>> steps) : loop_(loop), steps_(std::move(steps)) {
    timer_ = loop_.AddTimer(kStepUs, RunLoop::Mode::kModal, [this] {
      if (next_ < steps_.size()) steps_[next_++]();
    });
  }
  ~SheetScript() { loop_.RemoveTimer(timer_); }
  bool Done() const { return next_ == steps_.size(); }

 private:
  RunLoop& loop_;
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  int32_t timer_ = 0;
};

}  // namespace Corvanta::Frontend::Window
