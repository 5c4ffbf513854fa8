// Public keys of the strong-signature check: what makes one usable, and the built-in key setting.
#pragma once
#include <cstdint>
#include <vector>

namespace Corvanta::Varko {

struct VerificationKey {
  std::vector<uint8_t> modulus;   // little-endian
  std::vector<uint8_t> exponent;  // little-endian
};

// Why the key cannot check signatures (for the record); null when it can. Null bytes count as
// empty. A key whose s^e mod n anyone can predict (a tiny or even modulus, an exponent of 0 or
// 1) would pass forged archives, and an outsized one would stall the check.
const char* VerificationKeyFault(const uint8_t* modulus, uint32_t modulusLength, const uint8_t* exponent,
                                 uint32_t exponentLength);

// A copy of the key in force.
VerificationKey BuiltInVerificationKey();

// The product's key: 256 bytes of modulus, 4 of exponent.
extern const uint8_t kDefaultVerificationModulus[256];
extern const uint8_t kDefaultVerificationExponent[4];

}  // namespace Corvanta::Varko
