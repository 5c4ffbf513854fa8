// One archive member into one local file, written whole or not at all.
#include <atomic>
#include <string>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/Ogg.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/String.h"
#include "Extraction/ExtractionInternal.h"

namespace Corvanta::Installer {
namespace {

std::atomic<uint32_t> temporaryNumber{0};

// The file the member becomes: an Ogg member is written as the WAV file beside its name.
std::string OutputOf(const std::string& destination, bool* ogg) {
  const char* extension = String::GetExtension(destination.c_str());
  *ogg = extension && String::EqualNoCase(extension, "ogg");
  if (!*ogg) return destination;
  return destination.substr(0, destination.size() - String::Length(extension)) + "wav";
}

void Discard(const std::string& path) {
  // A temporary file that cannot be removed is only clutter: its name is never looked up.
  (void)File::Delete(path.c_str());
}

InstallerStatus WriteWhole(const std::string& output, const uint8_t* data, size_t size) {
  // Written under a name of its own, the file gets its real name only when complete: a later
  // request never finds a partial file under the name it looks for.
  std::string temporary = FormatString("%s.%08x.temp", output.c_str(), temporaryNumber.fetch_add(1) + 1);
  InstallerFile file;
  InstallerStatus status = file.Create(temporary.c_str());
  if (status.level < InstallerStatus::kError) status.Merge(file.Overwrite(uint32_t(size), data));
  if (status.level < InstallerStatus::kError) status.Merge(file.Close());
  if (status.level >= InstallerStatus::kError) {
    (void)file.Close();  // its status would only repeat the failure reported
    Discard(temporary);
    return status;
  }
  if (!File::Move(temporary.c_str(), output.c_str())) {
    Discard(temporary);
    // Another process extracting into the same folder got there first: its file is whole too.
    if (File::IsFile(output.c_str())) return status;
    return InstallerStatus::MakeErrorWithAction(
        FormatLocalizedString("{CouldntCreateFile%s} {ContactTechSupport} (ExtractVRKFile)", PathToPosix(output).c_str()),
        InstallerStatus::Action{InstallerStatus::kActionOpen, ""});
  }
  return status;
}

}  // namespace

InstallerStatus ExtractVRKFile(ArchiveHandle archive, const char* member, const char* destination) {
  bool ogg = false;
  const std::string output = OutputOf(PathToWindows(destination ? destination : ""), &ogg);
  Internal::DestinationWriter writer(output);
  // Only whole files ever carry the name, so one that is there was extracted before.
  if (File::GetFileType(output.c_str()) != File::kTypeNone) return InstallerStatus::OK;

  Util::ByteBuffer bytes;
  InstallerStatus status = VRKFile::ReadEntireFile(member ? member : "", archive, bytes);
  if (status.level >= InstallerStatus::kError) return status;

  const std::string folder = PathGetFolder(output.c_str());
  if (!folder.empty() && !File::IsDirectory(folder.c_str()) && !File::CreateDirectory(folder.c_str(), true))
    return InstallerStatus::MakeErrorWithAction(
        FormatLocalizedString("{CouldntCreateFolder%s} {ContactTechSupport} (ExtractVRKFile)", PathToPosix(folder).c_str()),
        InstallerStatus::Action{InstallerStatus::kActionWrite, ""});

  if (!ogg) {
    status.Merge(WriteWhole(output, bytes.bytes, bytes.size));
    return status;
  }
  Util::ByteBuffer wav;
  status.Merge(InstallerDecompressOgg(bytes.bytes, uint32_t(bytes.size), &wav));
  if (status.level >= InstallerStatus::kError) return status;
  status.Merge(WriteWhole(output, wav.bytes, wav.size));
  return status;
}

}  // namespace Corvanta::Installer
