#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Installer/Foundation/TextTokenizer.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/State/InstallerPatchList.h"

namespace Corvanta::Installer {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

constexpr size_t kDigestDigits = 32;

// A field of 0 or 1 characters is the zero digest; a field of 32 or more gives its first 32
// characters, a character that is no digit counting as 0. Any other length is no digest: false.
bool DigestOf(const std::string& field, Md5Digest* digest) {
  *digest = Md5Digest{};
  if (field.size() < 2) return true;
  if (field.size() < kDigestDigits) return false;
  for (size_t index = 0; index < digest->size(); ++index)
    (*digest)[index] = uint8_t(HexValue(field[2 * index]) << 4 | HexValue(field[2 * index + 1]));
  return true;
}

// Fields 0 to 4 of the line; missing ones are empty.
std::vector<std::string> FieldsOf(const std::string& line) {
  std::vector<std::string> fields(5);
  size_t start = 0;
  for (std::string& field : fields) {
    if (start > line.size()) break;
    size_t end = line.find(';', start);
    if (end == std::string::npos) end = line.size();
    field = line.substr(start, end - start);
    start = end + 1;
  }
  return fields;
}

}  // namespace

InstallerStatus ReadInstallerPatchList(InstallerPatchMap& map, ArchiveHandle archive) {
  Util::ByteBuffer bytes;
  InstallerStatus result = VRKFile::ReadEntireFile("installerpatch.lst", archive, bytes);
  if (result.level > InstallerStatus::kWarning) return result;
  // The tokenizer counts in 32 bits.
  if (bytes.size > UINT32_MAX)
    return InstallerStatus::MakeError("The patch list installerpatch.lst is too large. (ReadInstallerPatchList)");
  TextTokenizer tokenizer;
  result.Merge(tokenizer.Attach(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size)));
  if (result.level > InstallerStatus::kWarning) return result;
  while (!tokenizer.AtEnd()) {
    const std::string line = tokenizer.NextLine();
    if (line.size() < 2) continue;
    const std::vector<std::string> fields = FieldsOf(line);
    InstallerPatchRecord record{{}, {}, {}, fields[2], fields[4]};
    // A cut digest would name data no patch archive holds: the line is no record.
    if (!DigestOf(fields[0], &record.digest0) || !DigestOf(fields[1], &record.digest1) ||
        !DigestOf(fields[3], &record.digest3))
      continue;
    map[record.digest0] = std::move(record);
  }
  return result;
}

}  // namespace Corvanta::Installer
