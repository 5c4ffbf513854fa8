// Shared generators and helpers of the archive tests.
#pragma once
#include <Corvanta/Error.h>
#include <Corvanta/Archive/SComp.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace ArchiveTest {

using Bytes = std::vector<uint8_t>;

enum class Kind { Zeros, Random, Text, Runs };

inline const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Zeros: return "Zeros";
    case Kind::Random: return "Random";
    case Kind::Text: return "Text";
    case Kind::Runs: return "Runs";
  }
  return "?";
}

// A method mask as a test name ("SparseBzip2"); "Mask40" for a value that names no method.
inline std::string MaskName(uint8_t mask) {
  switch (mask) {
    case System_SComp::kMaskZlib: return "Zlib";
    case System_SComp::kMaskDcl: return "Dcl";
    case System_SComp::kMaskBzip2: return "Bzip2";
    case System_SComp::kMaskLzma: return "Lzma";
    case System_SComp::kMaskSparse: return "Sparse";
    case System_SComp::kMaskSparseZlib: return "SparseZlib";
    case System_SComp::kMaskSparseBzip2: return "SparseBzip2";
  }
  char name[8];
  std::snprintf(name, sizeof name, "Mask%02X", mask);
  return name;
}

inline Bytes Make(Kind kind, size_t size, uint32_t seed = 1) {
  Bytes bytes(size);
  std::mt19937 random(seed);
  switch (kind) {
    case Kind::Zeros:
      break;
    case Kind::Random:
      for (auto& b : bytes) b = static_cast<uint8_t>(random());
      break;
    case Kind::Text: {
      static const char* words[] = {"installer ", "archive ", "sector ", "the ", "of ", "patch ", "file ",
                                    "compression ", "data ", "version\n", "and ", "block "};
      size_t at = 0;
      while (at < size) {
        const char* word = words[random() % 12];
        for (size_t i = 0; word[i] && at < size; ++i) bytes[at++] = static_cast<uint8_t>(word[i]);
      }
      break;
    }
    case Kind::Runs: {
      // Zero runs of every length mixed with short literal stretches, as in sparse tables.
      size_t at = 0;
      while (at < size) {
        size_t zeros = random() % 300;
        size_t literals = 1 + random() % 140;
        at += zeros;
        for (size_t i = 0; i < literals && at < size; ++i) bytes[at++] = static_cast<uint8_t>(1 + random() % 16);
      }
      break;
    }
  }
  return bytes;
}

// The newest error record of the calling thread.
struct LastRecord {
  bool present = false;
  uint32_t code = 0;
  uint32_t category = 0;
  std::string text;
};

inline LastRecord Newest() {
  LastRecord last;
  if (const Corvanta::Error::Record* record = Corvanta::Error::GetRecords()) {
    last.present = true;
    last.code = record->code;
    last.category = record->category;
    last.text = record->text ? record->text : "";
  }
  return last;
}

// Index of the newest record, to tell whether a call pushed a new one.
inline int32_t NewestIndex() {
  const Corvanta::Error::Record* record = Corvanta::Error::GetRecords();
  return record ? record->index : -1;
}

inline void Put32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutText(Bytes& out, const char* text) {
  for (; *text; ++text) out.push_back(static_cast<uint8_t>(*text));
}

}  // namespace ArchiveTest
