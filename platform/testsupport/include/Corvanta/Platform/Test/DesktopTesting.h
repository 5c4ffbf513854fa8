// Test hooks of the desktop's services.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Platform/Desktop.h"

namespace Corvanta::Platform::Testing {

// OpenAddress calls the opener in place of xdg-open; an empty function restores the system's.
void SetAddressOpener(std::function<bool(const std::string& address)> opener);
// Notify hands the arguments notify-send would get to the notifier in place of starting it; its
// answer is Notify's. An empty function restores the system's.
void SetNotifier(std::function<bool(const std::vector<std::string>& arguments)> notifier);
// The system's opener and notifier look for xdg-open and notify-send in these folders; an empty
// list restores the system's.
void UseDesktopProgramsFrom(std::vector<std::string> folders);
// How long the system's opener waits for xdg-open to end (two seconds unless set; 0 restores).
void SetOpenWaitMs(uint32_t waitMs);

// ChooseFolder calls the maker in place of zenity (and HasFolderChooser answers true); an empty
// function restores the system's. The maker may answer null (a chooser that cannot start).
using FolderChooserMaker =
    std::function<std::unique_ptr<FolderChooser>(const std::string& startFolder, const std::string& title)>;
void SetFolderChooser(FolderChooserMaker maker);

// A chooser that stays open for a number of polls, then answers as told.
class FakeFolderChooser final : public FolderChooser {
 public:
  FakeFolderChooser(int32_t pollsOpen, State answer, std::string folder)
      : pollsOpen_(pollsOpen), answer_(answer), chosen_(std::move(folder)) {}
  State Poll() override {
    if (pollsOpen_ > 0) {
      --pollsOpen_;
      return State::kOpen;
    }
    if (answer_ == State::kChosen) folder_ = chosen_;
    return answer_;
  }
  const std::string& Folder() const override { return folder_; }

 private:
  int32_t pollsOpen_;
  State answer_;
  std::string chosen_;
  std::string folder_;
};

}  // namespace Corvanta::Platform::Testing
