/*
 * Cuts listfile text into names in place and walks them together with the reserved special names.
 * SetListfileText copies the text into a pool chunk, and SplitListfileLines ends each name with a
 * zero byte and stores a pointer into that chunk. ListfileNextName returns those pointers first,
 * then the special names still pending.
 */
#include "Tables/Listfile.h"

#include <cstring>
#include <new>

#include "Archive/Archive.h"
#include "Corvanta/String.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {
namespace {

constexpr const char* kSpecialNames[] = {"(listfile)", "(attributes)", "(signature)"};
constexpr const char kPatchMetadata[] = "(patch_metadata)";

// A whole special name, as the index into kSpecialNames, or -1. Archive names ignore letter case.
int WholeSpecialName(const char* name) {
  for (int i = 0; i < 3; ++i)
    if (String::EqualNoCase(name, kSpecialNames[i])) return i;
  return -1;
}

bool IsPatchMetadata(const char* name) {
  const char* last = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/') last = p + 1;
  return String::EqualNoCase(last, kPatchMetadata);
}

}  // namespace

bool IsSpecialName(const char* name) { return WholeSpecialName(name) >= 0 || IsPatchMetadata(name); }

void SplitListfileLines(NamePool* pool, char* text, size_t size) {
  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    // Skipping this byte means "a\n\n\nb\n" yields "a" and "\nb": the first two line feeds end
    // "a", and the third becomes part of the next name.
    if (i == start && start != 0) continue;  // the byte after a line end starts a name as it is
    if (text[i] != '\r' && text[i] != '\n') continue;
    text[i] = 0;
    if (i + 1 < size && text[i + 1] == '\n') text[++i] = 0;
    pool->names.push_back(text + start);
    start = i + 1;
  }
}

bool SetListfileText(NamePool* pool, const char* text, size_t length) {
  // The chunk keeps its capacity in 32 bits, so a longer text would be truncated there.
  if (length > UINT32_MAX) return false;
  NamePoolChunk chunk;
  chunk.bytes.reset(new (std::nothrow) char[length ? length : 1]);
  if (!chunk.bytes) return false;
  if (length) std::memcpy(chunk.bytes.get(), text, length);
  chunk.capacity = static_cast<uint32_t>(length);
  try {
    pool->chunks.push_back(std::move(chunk));
    // The split runs on the pool's own copy because the names point into it; growth of the chunk
    // vector moves the owning pointer, not the text.
    SplitListfileLines(pool, pool->chunks.back().bytes.get(), length);
  } catch (const std::bad_alloc&) {
    // Once the chunk is in the pool, names appended before the failure remain and still point to
    // live text.
    return false;
  }
  return true;
}

ListfileLoad LoadListfile(NamePool* pool, Archive* archive) {
  if (auto load = GetTableHooks().loadListfile) return load(pool, archive);
  FileEntry entry;
  int64_t block = FindBlockIndex(archive, kSpecialNames[0]);
  if (block < 0 || !GetFileEntry(&entry, archive, static_cast<uint32_t>(block)) || !(entry.flags & kFileExists) ||
      (entry.flags & kFileDeleteMarker))
    return ListfileLoad::kAbsent;
  return ListfileLoad::kFailed;
}

bool ListfileNextName(ListfileWalk* walk, const char** name, bool* special) {
  if (walk->pool && walk->next < walk->pool->names.size()) {
    const char* listed = walk->pool->names[walk->next++];
    int whole = WholeSpecialName(listed);
    // A listed special name must not come up again in the second phase: meeting "(attributes)"
    // turns pending from 7 into 5.
    if (whole >= 0) walk->pending &= static_cast<uint8_t>(~(1u << whole));
    *name = listed;
    *special = whole >= 0 || IsPatchMetadata(listed);
    return true;
  }
  for (int i = 0; i < 3; ++i) {
    if (walk->pending & (1u << i)) {
      walk->pending &= static_cast<uint8_t>(~(1u << i));
      *name = kSpecialNames[i];
      *special = true;
      return true;
    }
  }
  return false;
}

}  // namespace Corvanta::Varko
