// MD5 (RFC 1321) and SHA-1 (FIPS 180-1).
#pragma once
#include <cstddef>
#include <cstdint>

namespace Corvanta::Crypto {

struct Md5Context {
  uint32_t count[2];  // bit count, low word first
  uint32_t state[4];
  uint8_t buffer[64];
};
void Md5Init(Md5Context* context);
void Md5Transform(Md5Context* context, const uint8_t block[64]);
void Md5Update(Md5Context* context, const void* bytes, size_t count);
void Md5Final(Md5Context* context, uint8_t digest[16]);
void Md5Digest(uint8_t digest[16], const void* bytes, size_t count);

struct Sha1Context {
  uint64_t count;  // bits
  uint32_t state[5];
  uint8_t buffer[64];
};
void Sha1Transform(uint32_t state[5], const uint8_t block[64]);
void Sha1Init(Sha1Context* context);
void Sha1Update(Sha1Context* context, const void* bytes, size_t count);
void Sha1Final(Sha1Context* context, uint8_t digest[20]);
void Sha1Digest(uint8_t digest[20], const void* bytes, size_t count);

// Lower-case hexadecimal text of a digest (2 * count characters plus the terminator).
void DigestToHex(const uint8_t* digest, size_t count, char* out);

}  // namespace Corvanta::Crypto
