// The library's own files inside an archive: reading "(listfile)" and "(attributes)" into the
// tables (the table loader's hooks), writing them at write-back, and the patch-metadata lookup.
// The caller holds the archive lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Tables/TableHooks.h"

namespace Corvanta::Varko {

struct Archive;
struct NamePool;
struct PatchMetadataSlot;

// The archive's own "(listfile)" (never a loose file or another archive's) split into the pool.
ListfileLoad LoadArchiveListfile(NamePool* pool, Archive* archive);
// "(attributes)" into the entries; true when applied or absent, false when present but refused.
bool ReadAttributes(Archive* archive, bool checkLocal);

// The listfile text of the name list: sorted, CR LF after each name, special files left out.
void BuildListfileText(const Archive* archive, std::string* text);
// Creates "(listfile)" with that text; false (its line printed) on failure.
[[nodiscard]] bool WriteListfile(Archive* archive, const std::string& text);
// Creates "(attributes)" from the entries' CRC-32, time, MD5 and delta values; none of them set:
// no file. False (its line printed) on failure.
[[nodiscard]] bool WriteAttributeFile(Archive* archive);

// The expected MD5 of a patched file by name; false when the table has none.
bool LookupPatchMetadata(const std::vector<PatchMetadataSlot>& table, const char* name, uint8_t md5[16]);

}  // namespace Corvanta::Varko
