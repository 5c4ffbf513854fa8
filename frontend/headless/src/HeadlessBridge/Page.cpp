// The headless bridge's page, notices and quitting: nothing is drawn, what the installer asks
// for is kept or printed.
#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Installer/Foundation/Services.h"

namespace Corvanta::Frontend {

Installer::InstallerStatus HeadlessBridge::LoadPage(const char* pageFile) {
  // The page parser's report of the stage; until pages are parsed, every page asked for.
  Installer::ReportPageStage(pageFile ? pageFile : "");
  std::lock_guard<std::mutex> hold(mutex_);
  if (aborting_)
    return Installer::InstallerStatus::MakeWarning(std::string("Page loads were aborted: ") + (pageFile ? pageFile : ""));
  page_ = pageFile ? pageFile : "";
  return Installer::InstallerStatus();
}

void HeadlessBridge::ClearPage() {
  std::lock_guard<std::mutex> hold(mutex_);
  page_.clear();
}

std::string HeadlessBridge::CurrentPage() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return page_;
}

void HeadlessBridge::ProcessPageRequests(bool abort) {
  // No thread ever waits for a headless page request; an abort keeps later loads away.
  std::lock_guard<std::mutex> hold(mutex_);
  if (abort) aborting_ = true;
}

void HeadlessBridge::NotifyInstallFinished(const char* title, const char* text) {
  PrintLine(std::string(title ? title : "") + ": " + (text ? text : ""));
}

}  // namespace Corvanta::Frontend
