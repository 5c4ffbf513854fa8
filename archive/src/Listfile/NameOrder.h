// The order of the name list and of the written listfile: null texts first, then the text without
// regard to ASCII letter case, then the block index.
#pragma once
#include "Archive/Archive.h"
#include "Corvanta/String.h"

namespace Corvanta::Varko {

inline bool ListfileNameLess(const ListfileName& a, const ListfileName& b) {
  if (!a.name || !b.name) return a.name != b.name ? !a.name : a.blockIndex < b.blockIndex;
  if (a.name != b.name) {
    int order = String::CompareNoCase(a.name, b.name);
    if (order != 0) return order < 0;
  }
  return a.blockIndex < b.blockIndex;
}

}  // namespace Corvanta::Varko
