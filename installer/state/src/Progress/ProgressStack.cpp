#include <algorithm>

#include "Corvanta/Installer/State/InstallProgress.h"
#include "Corvanta/Installer/State/Progress.h"

namespace Corvanta::Installer {
namespace {
constexpr float kReportStep = 0.001f;
constexpr ProgressFrame kRootFrame{0.0f, 1.0f};
}  // namespace

ProgressStack::ProgressStack() : ProgressStack(PostProgressUpdate) {}

ProgressStack::ProgressStack(ReportFunction report) : report_(report), frames_{kRootFrame} {}

void ProgressStack::Reset() {
  Lock::ScopedLock hold(lock_);
  frames_.assign(1, kRootFrame);
  lastReported_ = 0.0f;
  position_ = 0.0f;
}

// The display only moves forward: a fraction that goes back or stands still is never posted,
// and the posted value runs a thousandth ahead, capped at the end.
void ProgressStack::Report(float overall) {
  if (overall - lastReported_ < kReportStep) return;
  lastReported_ = overall;
  report_(std::min(overall + kReportStep, 1.0f));
}

void ProgressStack::PushRange(float offset, float size) {
  Lock::ScopedLock hold(lock_);
  const ProgressFrame top = frames_.back();
  frames_.push_back({offset * top.scale + top.base, size * top.scale});
  Report(frames_.back().base);
}

void ProgressStack::SetFraction(float fraction) {
  Lock::ScopedLock hold(lock_);
  const ProgressFrame& top = frames_.back();
  Report(fraction * top.scale + top.base);
}

void ProgressStack::PopRange() {
  Lock::ScopedLock hold(lock_);
  if (frames_.size() > 1) frames_.pop_back();
}

void ProgressStack::SetPosition(float position) {
  Lock::ScopedLock hold(lock_);
  position_ = position;
}

float ProgressStack::GetPosition() const {
  Lock::ScopedLock hold(lock_);
  return position_;
}

void ProgressStack::PushStep(float weight) {
  Lock::ScopedLock hold(lock_);  // recursive: the step is one with the calls below
  float start = position_;
  PushRange(start, weight);
  position_ = start + weight;
}

void ProgressStack::CompleteStep(float weight) {
  Lock::ScopedLock hold(lock_);
  PushStep(weight);
  SetFraction(1.0f);
  PopRange();
}

ProgressFrame ProgressStack::GetTopFrame() const {
  Lock::ScopedLock hold(lock_);
  return frames_.back();
}

float ProgressStack::GetLastReported() const {
  Lock::ScopedLock hold(lock_);
  return lastReported_;
}

}  // namespace Corvanta::Installer
