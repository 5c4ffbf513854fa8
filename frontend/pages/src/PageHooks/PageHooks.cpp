/*
 * Keeps one set of hooks for the process; setting replaces it whole, also behind references
 * already handed out.
 */
#include "Corvanta/Frontend/Pages/PageHooks.h"

namespace Corvanta::Frontend {
namespace {
PageHooks& Installed() {
  static PageHooks hooks;
  return hooks;
}
}  // namespace

void SetPageHooks(const PageHooks& hooks) { Installed() = hooks; }
const PageHooks& GetPageHooks() { return Installed(); }

}  // namespace Corvanta::Frontend
