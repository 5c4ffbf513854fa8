// Type, creator and Finder flags of an InstallerFile. Both share one procedure; a failed change of
// type and creator is only a WARNING (the file works without them), of Finder flags an ERROR.
#include <cstdint>
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Platform/FinderInfo.h"
#include "InstallerFile/InstallerFileInternal.h"

namespace Corvanta::Installer {
namespace {
// The statuses of one operation's failures, in the order of the steps.
struct Failures {
  const char* operation;
  int32_t closedAction;
  bool readIsError;   // reference and read failures: ERROR (action 108) or WARNING
  int32_t writeAction;  // ERROR with this action, or 0 for a WARNING
};
constexpr Failures kTypeAndCreator = {"InstallerFile::SetTypeAndCreator", InstallerStatus::kActionWrite, false, 0};
constexpr Failures kFinderFlags = {"InstallerFile::SetFinderFlags", InstallerStatus::kActionOpen, true,
                                   InstallerStatus::kActionWrite};

InstallerStatus Failure(bool isError, int32_t action, std::string message) {
  return isError ? FileStatus::Error(action, std::move(message)) : InstallerStatus::MakeWarning(std::move(message));
}

void PutBigEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) at[i] = uint8_t(value);
}

template <class Change>
InstallerStatus ChangeFinderInfo(bool open, const std::string& path, const Failures& f, Change change) {
  if (!open)
    return FileStatus::Error(f.closedAction,
                             FormatLocalizedString("{CouldntOpenFile} {ContactTechSupport} (%s)", f.operation));
  if (File::GetFileType(path.c_str()) == File::kTypeNone)
    return Failure(f.readIsError, InstallerStatus::kActionOpen,
                   FormatLocalizedString("{Error%dReading%s} {ContactTechSupport} (%s/FSPathMakeRef)",
                                         int(Error::GetLastError()), path.c_str(), f.operation));
  uint8_t info[Platform::kFinderInfoSize];
  if (int e = Platform::ReadFinderInfo(path.c_str(), info))
    return Failure(f.readIsError, InstallerStatus::kActionOpen,
                   FormatLocalizedString("{Error%dReading%s} {ContactTechSupport} (%s)", e, path.c_str(), f.operation));
  change(info);
  if (int e = Platform::WriteFinderInfo(path.c_str(), info))
    return Failure(f.writeAction != 0, f.writeAction,
                   FormatLocalizedString("{Error%dWriting%s} {ContactTechSupport} (%s)", e, path.c_str(), f.operation));
  return InstallerStatus::OK;
}
}  // namespace

InstallerStatus InstallerFile::SetTypeAndCreator(const TypeAndCreator& codes) {
  return ChangeFinderInfo(IsOpen(), path_, kTypeAndCreator, [&](uint8_t* info) {
    PutBigEndian(info + Platform::kFinderInfoType, codes.fileType, 4);
    PutBigEndian(info + Platform::kFinderInfoCreator, codes.creator, 4);
  });
}

InstallerStatus InstallerFile::SetFinderFlags(uint16_t flags) {
  return ChangeFinderInfo(IsOpen(), path_, kFinderFlags,
                          [&](uint8_t* info) { PutBigEndian(info + Platform::kFinderInfoFlags, flags, 2); });
}

}  // namespace Corvanta::Installer
