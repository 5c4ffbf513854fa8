// Strong signatures made by Crypto++ for the tests: key pairs generated at run time from a fixed
// seed, and the block that follows a signed archive ("NGIS" and s = expected block ^ d mod n,
// the expected block being the SHA-1 digest and the padding).
#pragma once
#include <cryptopp/aes.h>
#include <cryptopp/integer.h>
#include <cryptopp/modes.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Corvanta/Archive/SFile.h"

namespace SignatureTest {

using Bytes = std::vector<uint8_t>;

// Repeatable randomness: AES in OFB mode from a seed.
class SeededRandom {
 public:
  explicit SeededRandom(uint32_t seed) {
    uint8_t key[16] = {}, iv[16] = {};
    std::memcpy(key, &seed, sizeof seed);
    cipher_.SetKeyWithIV(key, sizeof key, iv, sizeof iv);
  }
  CryptoPP::RandomNumberGenerator& Get() { return cipher_; }

 private:
  CryptoPP::OFB_Mode<CryptoPP::AES>::Encryption cipher_;
};

inline Bytes LittleEndian(const CryptoPP::Integer& value, size_t length) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = value.GetByte(i);
  return bytes;
}

inline CryptoPP::Integer FromLittleEndian(const Bytes& bytes) {
  return CryptoPP::Integer(bytes.data(), bytes.size(), CryptoPP::Integer::UNSIGNED, CryptoPP::LITTLE_ENDIAN_ORDER);
}

struct KeyPair {
  CryptoPP::InvertibleRSAFunction key;
  Bytes modulus;   // little-endian, the modulus's own byte count
  Bytes exponent;  // 4 bytes, little-endian
};

inline std::unique_ptr<KeyPair> MakeKey(unsigned bits, uint32_t seed, uint32_t exponent = 65537) {
  SeededRandom random(seed);
  auto pair = std::make_unique<KeyPair>();
  pair->key.Initialize(random.Get(), bits, CryptoPP::Integer(long(exponent)));
  pair->modulus = LittleEndian(pair->key.GetModulus(), pair->key.GetModulus().ByteCount());
  pair->exponent = LittleEndian(pair->key.GetPublicExponent(), 4);
  return pair;
}

// The block that s^e mod n must give for this message, in `length` bytes.
inline Bytes ExpectedBlock(const Bytes& message, size_t length) {
  Bytes block(length, kSignaturePadding);
  CryptoPP::SHA1().CalculateDigest(block.data(), message.data(), message.size());
  block.back() = kSignaturePaddingLast;
  return block;
}

// "NGIS" and the raw private-key operation on the expected block.
inline Bytes SignatureBlock(const KeyPair& pair, const Bytes& message) {
  const size_t length = pair.modulus.size();
  SeededRandom blinding(7);
  const CryptoPP::Integer s =
      pair.key.CalculateInverse(blinding.Get(), FromLittleEndian(ExpectedBlock(message, length)));
  Bytes block(kSignatureBlockTag, kSignatureBlockTag + sizeof kSignatureBlockTag);
  const Bytes value = LittleEndian(s, length);
  block.insert(block.end(), value.begin(), value.end());
  return block;
}

}  // namespace SignatureTest
