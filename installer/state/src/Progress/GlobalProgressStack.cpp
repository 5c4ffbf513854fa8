#include <atomic>

#include "Corvanta/Installer/Progress.h"

namespace Corvanta::Installer {
namespace {
std::atomic<ProgressStack::ReportFunction> display{nullptr};
ProgressStack stack;  // before main, with its root frame
}  // namespace

ProgressStack& GetProgressStack() { return stack; }

void SetProgressDisplay(ProgressStack::ReportFunction function) { display.store(function, std::memory_order_release); }

void PostProgressUpdate(float value) {
  if (ProgressStack::ReportFunction function = display.load(std::memory_order_acquire)) function(value);
}

}  // namespace Corvanta::Installer
