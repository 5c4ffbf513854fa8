// The case check of a found data file: the data was written for case-insensitive volumes, so a
// name that matches on disk only by ignoring case would fail on a case-sensitive one.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/DataFilesTesting.h"
#include "DataFiles/DataFilesInternal.h"

namespace Corvanta::Installer {
namespace {

// Set for the rest of the run by the thread whose user chose "Skip Warnings"; read by others.
std::atomic<bool> skipWarnings{false};

bool SameCharacter(char a, char b) {
  if (a == '\\') a = '/';
  if (b == '\\') b = '/';
  return a == b;
}

}  // namespace

void CheckFileNameCase(const char* name, const char* path) {
  if (!name || !path || skipWarnings.load(std::memory_order_acquire)) return;
  std::string posix = PathToPosix(path);
  // realpath sizes its own result: a long path is resolved, never cut.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(posix.c_str(), nullptr), &std::free);
  if (!resolved) return;
  size_t nameLength = std::strlen(name);
  size_t resolvedLength = std::strlen(resolved.get());
  // A requested name longer than the whole path cannot be compared by its tail; it is not ours
  // to judge.
  if (nameLength > resolvedLength) return;
  const char* tail = resolved.get() + resolvedLength - nameLength;
  bool same = true;
  for (size_t i = 0; i < nameLength && same; ++i) same = SameCharacter(name[i], tail[i]);
  if (same) return;

  std::string actual = PathToWindows(tail);
  InstallerStatus warning = InstallerStatus::MakeWarning(FormatString(
      "A problem with filename case has been detected. The data references a file named \"%s\", but the "
      "actual filename is \"%s\".",
      name, actual.c_str()));
  int32_t answer = ShowMessages({warning}, FormatLocalizedString("{UnableToLoadData}").c_str(),
                                FormatLocalizedString("{OK}").c_str(), "Skip Warnings", 1);
  if (answer == SheetPresenter::kSecondButton) skipWarnings.store(true, std::memory_order_release);
}

void Testing::ResetSkipCaseWarnings() { skipWarnings.store(false); }

}  // namespace Corvanta::Installer
