// Chunk bitfields and the process-wide factory that makes them.
#include <bit>

#include "Corvanta/Network/Storage.h"
#include "Corvanta/Util.h"

namespace Corvanta::Storage {

// Sizes a partial file's chunk bitfield, keeps one bit per chunk in 64-bit words and hands such
// bitfields out through one shared factory. CountSet counts every stored bit, so the bits past the
// last chunk must stay zero; ClearTail restores that after whole words were filled or read from
// disk.
uint64_t ChunkCount(uint64_t dataSize, uint32_t chunkSize) {
  return chunkSize ? dataSize / chunkSize + (dataSize % chunkSize != 0) : 0;
}

uint64_t BitfieldBytes(uint64_t chunkCount) { return chunkCount / 8 + (chunkCount % 8 != 0); }

// The words' bytes are the bytes on disk only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

// The extra word keeps ClearTail's first index in range when the count is a multiple of 64: 128
// chunks give three words, so index 2 exists.
Bitfield::Bitfield(uint64_t chunkCount) : chunkCount_(chunkCount), words_(chunkCount / 64 + 1, 0) {}

void Bitfield::Set(uint64_t chunk) {
  if (chunk < chunkCount_) words_[chunk / 64] |= uint64_t(1) << (chunk % 64);
}

void Bitfield::Clear(uint64_t chunk) {
  if (chunk < chunkCount_) words_[chunk / 64] &= ~(uint64_t(1) << (chunk % 64));
}

void Bitfield::SetAll() {
  for (uint64_t& w : words_) w = ~uint64_t(0);
  ClearTail();
}

bool Bitfield::AllSet() const { return Util::BitArray::AllSet(words_.data(), int64_t(chunkCount_) - 1); }

uint64_t Bitfield::CountSet() const {
  uint64_t n = 0;
  for (uint64_t w : words_) n += uint64_t(std::popcount(w));
  return n;
}

void Bitfield::ClearTail() {
  const uint64_t word = chunkCount_ / 64, bit = chunkCount_ % 64;
  // With 70 chunks, word 1 keeps its low 6 bits.
  words_[word] &= bit ? (uint64_t(1) << bit) - 1 : 0;
  for (uint64_t i = word + 1; i < words_.size(); ++i) words_[i] = 0;
}

Bitfield* LocalBitfieldFactory::Open(const char*, uint64_t, Bitfield* bitfield) { return bitfield; }

Bitfield* LocalBitfieldFactory::Create(uint64_t chunkCount) { return new Bitfield(chunkCount); }

void LocalBitfieldFactory::Destroy(Bitfield* bitfield) { delete bitfield; }

IBitfieldFactory* BitfieldFactory() {
  static LocalBitfieldFactory factory;
  return &factory;
}

}  // namespace Corvanta::Storage
