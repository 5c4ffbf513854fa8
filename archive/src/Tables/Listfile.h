// Names of a "(listfile)": splitting its text into names and walking them with the special names
// of the archive. The caller holds the archive lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Tables/NamePool.h"
#include "Tables/TableHooks.h"

namespace Corvanta::Varko {

struct Archive;

// Copies the text into a new chunk of the pool and appends its names: every CR or LF ends a name
// (CR LF and LF LF end one), the byte after a line end always starts the next name, and a last
// line without a line end is not taken. False for a text of 4 GiB or more, or without memory.
[[nodiscard]] bool SetListfileText(NamePool* pool, const char* text, size_t length);

// Splits a text that the pool owns in place, appending the names it ends.
void SplitListfileLines(NamePool* pool, char* text, size_t size);

// The archive's own "(listfile)", through the table hooks. Without a listfile loader a
// "(listfile)" that the archive holds cannot be read (kFailed); one it lacks, or that a delete
// marker hides, is kAbsent.
ListfileLoad LoadListfile(NamePool* pool, Archive* archive);

// The whole names the library reserves, and the name component "(patch_metadata)".
bool IsSpecialName(const char* name);

// A walk over a pool's names followed by the whole special names it did not list, in the order
// "(listfile)", "(attributes)", "(signature)". The pool must outlive the walk.
struct ListfileWalk {
  explicit ListfileWalk(const NamePool* names) : pool(names) {}
  const NamePool* pool;
  size_t next = 0;
  uint8_t pending = 0x7;  // bit i: kSpecialNames[i] not met yet
};

// The next name, and whether it is special; false when the walk is done.
bool ListfileNextName(ListfileWalk* walk, const char** name, bool* special);

}  // namespace Corvanta::Varko
