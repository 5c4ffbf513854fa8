// Builders of patch files and bsdiff data for the tests.
#pragma once
#include <Corvanta/Crypto.h>
#include <Corvanta/Archive/Patch.h>

#include <zlib.h>

#include <array>
#include <tuple>

#include "TestData.h"

namespace ArchiveTest {

// Builds patch files and bsdiff data byte by byte, so that tests can state the exact layout they
// need, valid or not. The usual path starts with a source and a target: SimpleDifference derives
// the runs, Bsdiff::Build serialises them, and PackBsd0 can compress the result. TransformChunk
// and V2 then wrap the data as a chunked patch, or Legacy puts it behind a fixed header. The
// builders check nothing, and the caller has to supply sizes and digests that agree.
inline void PutNumber(Bytes& out, int64_t value) {
  // Sign and magnitude, not two's complement: -5 is written as 0x80000005. A magnitude above 31
  // bits loses its upper bits.
  uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value) & 0x7FFFFFFF;
  Put32(out, value < 0 ? (magnitude | 0x80000000u) : magnitude);
}

// One step of the difference: `add` counts bytes taken from `diff` and summed with the source,
// `copy` counts bytes taken from `extra`, and `seek` moves the source position afterwards.
struct Control {
  int64_t add, copy, seek;
};

struct Bsdiff {
  std::vector<Control> control;
  Bytes diff;
  Bytes extra;
  int64_t targetSize;
  // Overrides of the header fields, when a test needs them inconsistent.
  int64_t controlLength = -1;
  int64_t diffLength = -1;

  // The header takes 32 bytes: the 8-byte tag and three lengths of 8 bytes, each a low half and a
  // high half. The control triples, diff and extra follow without padding.
  Bytes Build() const {
    Bytes out;
    PutText(out, "BSDIFF40");
    // A triple is three 4-byte numbers, hence 12. An override of 0 is honoured; a negative one
    // selects the real length.
    PutNumber(out, controlLength >= 0 ? controlLength : int64_t(control.size() * 12));
    Put32(out, 0xDEADBEEF);  // high half: not read
    PutNumber(out, diffLength >= 0 ? diffLength : int64_t(diff.size()));
    Put32(out, 0xDEADBEEF);
    PutNumber(out, targetSize);
    Put32(out, 0);
    for (const Control& c : control) {
      PutNumber(out, c.add);
      PutNumber(out, c.copy);
      PutNumber(out, c.seek);
    }
    out.insert(out.end(), diff.begin(), diff.end());
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  }
};

// Runs of at most 128: zero runs where there are zeros, literal runs elsewhere.
inline Bytes PackBsd0(const Bytes& unpacked, uint32_t adjustment) {
  Bytes out;
  Put32(out, static_cast<uint32_t>(unpacked.size() + adjustment));
  size_t at = 0;
  while (at < unpacked.size()) {
    size_t run = 0;
    if (unpacked[at] == 0) {
      while (at + run < unpacked.size() && unpacked[at + run] == 0 && run < 128) ++run;
      // A byte below 0x80 stands for that many zeros plus one, so the limit of 128 just fits. {0,
      // 0, 0, 5, 6} packs to 02, then 81 05 06.
      out.push_back(static_cast<uint8_t>(run - 1));
    } else {
      while (at + run < unpacked.size() && unpacked[at + run] != 0 && run < 128) ++run;
      out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      out.insert(out.end(), unpacked.begin() + at, unpacked.begin() + at + run);
    }
    at += run;
  }
  return out;
}

inline Bytes ChunkBytes(const char* fourCC, const Bytes& payload) {
  Bytes out;
  PutText(out, fourCC);
  // The size counts the 8 bytes of tag and size too, so an empty payload gives 8.
  Put32(out, static_cast<uint32_t>(8 + payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline std::array<uint8_t, 16> Md5(const Bytes& bytes) {
  std::array<uint8_t, 16> digest;
  Corvanta::Crypto::Md5Digest(digest.data(), bytes.data(), bytes.size());
  return digest;
}

inline Bytes Md5Chunk(const Bytes& source, const Bytes& target) {
  Bytes payload;
  auto a = Md5(source), b = Md5(target);
  payload.insert(payload.end(), a.begin(), a.end());
  payload.insert(payload.end(), b.begin(), b.end());
  return ChunkBytes("MD5_", payload);
}

inline Bytes TransformChunk(const char* type, const Bytes& data) {
  Bytes payload;
  PutText(payload, type);
  payload.insert(payload.end(), data.begin(), data.end());
  return ChunkBytes("XFRM", payload);
}

inline Bytes PatchHeader(uint32_t sourceSize, uint32_t targetSize) {
  Bytes out;
  PutText(out, "PTCH");
  Put32(out, 0);
  Put32(out, sourceSize);
  Put32(out, targetSize);
  return out;
}

inline Bytes V2(const Bytes& header, std::initializer_list<Bytes> chunks) {
  Bytes out = header;
  for (const Bytes& chunk : chunks) out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

inline uint32_t Crc(const Bytes& bytes) { return static_cast<uint32_t>(crc32(0, bytes.data(), bytes.size())); }

// `headerSize` fills only its field; the header written is 24 bytes long whatever it says.
inline Bytes Legacy(uint8_t type, uint32_t crc, uint32_t sourceSize, uint32_t targetSize, const Bytes& data,
                    uint16_t headerSize = 24, uint8_t version = 4) {
  Bytes out = {uint8_t(headerSize), uint8_t(headerSize >> 8), version, type};
  Put32(out, crc);
  Put32(out, sourceSize);
  Put32(out, targetSize);
  Put32(out, 0x11111111);
  Put32(out, 0x22222222);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A difference turning `source` into `target` with one add run over the common length and the
// rest as extra bytes.
inline Bsdiff SimpleDifference(const Bytes& source, const Bytes& target) {
  Bsdiff d;
  size_t common = std::min(source.size(), target.size());
  // The subtraction wraps modulo 256: source 5 and target 3 store 254, and adding 5 gives 3 again.
  for (size_t i = 0; i < common; ++i) d.diff.push_back(static_cast<uint8_t>(target[i] - source[i]));
  d.extra.assign(target.begin() + common, target.end());
  d.control.push_back({int64_t(common), int64_t(target.size() - common), 0});
  d.targetSize = int64_t(target.size());
  return d;
}

}  // namespace ArchiveTest
