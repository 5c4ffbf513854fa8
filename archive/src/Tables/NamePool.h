// The texts of an archive's listfile names: the listfile's own text, then chunks of added names.
// A pool belongs to one archive (or to one table build) and is changed under the archive lock;
// its texts stay where they are until the pool is destroyed.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace Corvanta::Varko {

struct NamePoolChunk {
  std::unique_ptr<char[]> bytes;
  uint32_t capacity = 0;
  uint32_t remaining = 0;  // free bytes at the end; a listfile's own text has none
};

struct NamePool {
  std::vector<const char*> names;     // in file order, then every name added later
  std::vector<NamePoolChunk> chunks;  // in the order they were made
};

}  // namespace Corvanta::Varko
