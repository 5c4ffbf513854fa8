// The texts of an archive's listfile names: the listfile's own text, then chunks of added names.
#pragma once
#include <cstdint>
#include <vector>

namespace Corvanta::Varko {

struct NamePool {
  // Filled in with the listfile names.
};

}  // namespace Corvanta::Varko
