// The new table shape: HET (names by 64-bit hash) and BET (bit-packed block entries).
#pragma once
#include <cstdint>
#include <vector>

namespace Corvanta::Varko {

struct HETTable {
  // Filled in with the HET/BET implementation.
};

struct BETTable {
  // Filled in with the HET/BET implementation.
};

}  // namespace Corvanta::Varko
