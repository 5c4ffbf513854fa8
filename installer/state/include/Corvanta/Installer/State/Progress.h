// ProgressStack: nested progress ranges that turn the reports of phases, operations and jobs into
// one overall fraction of the installation, sent to the display when it has grown by at least a
// thousandth (so about a thousand updates per installation reach it, however many files report).
//
// The stack is used by the install thread and by the write pool's thread. Every operation is one
// step under the stack's lock, and the steps that a caller would otherwise make of several calls
// (take the position, push, advance, report, pop) are single operations too: another thread's
// push or pop can never come between them. Reports go to the report function while the lock is
// held, so they reach it in the order of the overall fractions; it must not call the stack.
#pragma once
#include <vector>

#include "Corvanta/Lock.h"
#include "Corvanta/ThreadSafety.h"

namespace Corvanta::Installer {

// The overall fractions from base to base + scale; a value f inside it (0 to 1) stands for the
// overall fraction base + f * scale. All progress arithmetic is single precision.
struct ProgressFrame {
  float base;
  float scale;
};

class ProgressStack {
 public:
  // Receives the value to show: the overall fraction one thousandth ahead, at most 1.
  using ReportFunction = void (*)(float value);

  // Reports go to the display (PostProgressUpdate, InstallProgress.h).
  ProgressStack();
  // For tests: reports go to the function instead.
  explicit ProgressStack(ReportFunction report);
  ProgressStack(const ProgressStack&) = delete;
  ProgressStack& operator=(const ProgressStack&) = delete;

  // Back to the root frame {0, 1}; last reported and the position become 0.
  void Reset();
  // Pushes the part [offset, offset + size] of the top frame, then reports its start.
  void PushRange(float offset, float size);
  // Reports the fraction inside the top frame.
  void SetFraction(float fraction);
  // Removes the top frame without a report. The root frame stays: popping it is the caller's
  // fault and leaves the stack unchanged.
  void PopRange();
  // The cursor where the next sub-range of the top frame starts, in that frame's units.
  void SetPosition(float position);
  float GetPosition() const;

  // An operation's range: pushes [position, position + weight] and advances the position by the
  // weight.
  void PushStep(float weight);
  // A job's whole step for one entry: PushStep, the fraction 1 inside the step, and the pop.
  void CompleteStep(float weight);

  // The top frame and the overall fraction last reported.
  ProgressFrame GetTopFrame() const;
  float GetLastReported() const;

 private:
  void Report(float overall) REQUIRES(lock_);

  ReportFunction report_;
  mutable Lock::Mutex lock_;
  std::vector<ProgressFrame> frames_ GUARDED_BY(lock_);  // the last is the top
  float lastReported_ GUARDED_BY(lock_) = 0.0f;
  float position_ GUARDED_BY(lock_) = 0.0f;
};

// The single stack of the installation.
ProgressStack& GetProgressStack();

}  // namespace Corvanta::Installer
