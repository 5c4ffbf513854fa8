#include <cstdio>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Services/ServicesInternal.h"

namespace Corvanta::Installer {
namespace {
Internal::ServiceSlot<SheetPresenter> slot;
SheetPresenter& Default() {
  static SheetPresenter presenter;
  return presenter;
}
}  // namespace

int32_t SheetPresenter::ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading,
                                       const char*, const char*) {
  // Without a window the messages would otherwise be lost; one write per line keeps the lines of
  // concurrent callers whole.
  std::fprintf(stderr, "%s\n", heading ? heading : "");
  for (const InstallerStatus& status : results)
    std::fprintf(stderr, "%s %s\n", InstallerStatus::LevelName(status.level), status.message.c_str());
  return kSecondButtonOrCancelled;
}

void SheetPresenter::CancelErrorDialog() {}

void SetSheetPresenter(SheetPresenter* presenter) { slot.Set(presenter); }
SheetPresenter& GetSheetPresenter() { return slot.Get(Default()); }

// The sheet is one of the bridge's requests; a bridge that has no sheets of its own passes it on
// to the installed presenter.
int32_t InstallerShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading,
                                const char* button1, const char* button2) {
  return GetBridge().ShowErrorSheet(results, heading, button1, button2);
}
void InstallerCancelErrorDialog() { GetBridge().CancelErrorDialog(); }

}  // namespace Corvanta::Installer
