#include "Corvanta/Installer/State/Progress.h"

namespace Corvanta::Installer {
namespace {
ProgressStack stack;  // before main, with its root frame
}  // namespace

ProgressStack& GetProgressStack() { return stack; }

}  // namespace Corvanta::Installer
