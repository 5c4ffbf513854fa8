// The test window's pages: a circular list stepped by its Next and Prev buttons. Nothing in the
// installer adds pages or shows the test window; tests do.
//
// The pages are borrowed. Main thread only.
#pragma once
#include <cstddef>
#include <vector>

namespace Corvanta::Frontend::Window {

class TestUIPage {
 public:
  virtual ~TestUIPage() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

class TestUI {
 public:
  // The first page added becomes the current one.
  void Add(TestUIPage* page);
  // Nothing without a current page (an empty list); otherwise the current page is hidden and the
  // next one (after the last: the first) shown.
  void Next();
  // As Next, backwards (before the first: the last).
  void Prev();

 private:
  std::vector<TestUIPage*> pages_;
  size_t current_ = 0;  // pages_.size(): none (so for an empty list)
};

}  // namespace Corvanta::Frontend::Window
