// Parsing of chunked and legacy patches, the chunk search, verification and the transforms.
#include <Corvanta/Error.h>
#include <Corvanta/Archive/Patch.h>
#include <gtest/gtest.h>

#include <memory>

#include "PatchBuilders.h"

using namespace ArchiveTest;
namespace P = Corvanta::Patch;

namespace {

// Exercises patch handling from the outside: patches are assembled in memory, parsed, checked
// against their source, applied, and the output compared with a known target. Most of the tests
// share kSource and kTarget, and several are tables whose rows differ from a working patch in one
// respect. Failures are judged by the returned error text or by the newest error record, which is
// state shared between calls, so some tests reset or sample it first.
struct Parsed {
  std::unique_ptr<P::Patch> patch;
  std::string error;
};

Parsed Open(const Bytes& data) {
  Parsed parsed;
  // The patch refers to the caller's bytes instead of a copy, as ChunkOrders checks, so `data` has
  // to outlive the result. On failure the pointer is null and `error` holds the reason.
  parsed.patch.reset(P::OpenFromMemory(data.data(), data.size(), &parsed.error));
  return parsed;
}

const Bytes kSource = Make(Kind::Text, 3000, 1);
// 300 bytes longer than kSource and with '#' at 66 places (0, 50, up to 3250), so a difference
// between the two needs both an add run of 3000 and 300 extra bytes.
const Bytes kTarget = [] {
  Bytes t = Make(Kind::Text, 3300, 1);
  for (size_t i = 0; i < t.size(); i += 50) t[i] = '#';
  return t;
}();

TEST(PatchParse, ChunkOrders) {
  Bytes difference = SimpleDifference(kSource, kTarget).Build();
  Bytes header = PatchHeader(uint32_t(kSource.size()), uint32_t(kTarget.size()));
  Bytes md5 = Md5Chunk(kSource, kTarget);
  Bytes xfrm = TransformChunk("BSDP", difference);
  Bytes other = ChunkBytes("XTRA", {1, 2, 3, 4});
  // The order of the chunks and unknown chunks between them must not matter. The list lives until
  // the loop ends, which keeps the bytes under each parsed patch valid.
  for (const Bytes& data : {V2(header, {md5, xfrm}), V2(header, {xfrm, md5}), V2(header, {other, md5, other, xfrm}),
                            V2(header, {xfrm, other, md5})}) {
    Parsed parsed = Open(data);
    ASSERT_TRUE(parsed.patch) << parsed.error;
    P::Patch& patch = *parsed.patch;
    EXPECT_STREQ(patch.GetTypeName(), "v2patch");
    EXPECT_EQ(patch.GetSourceSize(), kSource.size());
    EXPECT_EQ(patch.GetTargetSize(), kTarget.size());
    EXPECT_EQ(patch.GetTransformType(), P::kTransformBsdiff);
    size_t size = 0;
    const uint8_t* transform = patch.GetTransformData(&size);
    EXPECT_EQ(size, difference.size());
    EXPECT_EQ(transform, data.data() + patch.GetTransformOffset()) << "used in place";
    EXPECT_EQ(0, std::memcmp(transform, difference.data(), size));

    std::string error;
    EXPECT_TRUE(patch.VerifySource(kSource.data(), kSource.size(), &error)) << error;
    Bytes out(kTarget.size());
    ASSERT_TRUE(patch.Apply(kSource.data(), kSource.size(), out.data(), out.size()));
    EXPECT_EQ(out, kTarget);
    Bytes again(kTarget.size());
    // Mind the argument order: Apply takes the source before the target, while ApplyFromMemory
    // takes the target first.
    EXPECT_TRUE(P::ApplyFromMemory(data.data(), data.size(), again.data(), again.size(), kSource.data(), kSource.size()));
    EXPECT_EQ(again, kTarget);
  }
}

TEST(PatchParse, ChunkedErrors) {
  Bytes header = PatchHeader(10, 10);
  Bytes md5 = Md5Chunk(kSource, kTarget);
  Bytes copy = TransformChunk("COPY", {});
  struct Case {
    const char* name;
    Bytes data;
    const char* error;
  };
  Bytes zeroSize = ChunkBytes("XTRA", {});
  zeroSize[4] = 0;  // a chunk of size 0 ends every search
  Bytes shortTransform = copy;
  // Byte 4 is the low byte of the chunk's size. The chunk really has 12 bytes, 8 of header and 4
  // of type, so 11 cannot hold the type and 13 reaches one byte past the end of the file.
  shortTransform[4] = 11;
  Bytes longTransform = copy;
  longTransform[4] = 13;
  Bytes cutMd5 = V2(header, {md5});
  cutMd5.resize(cutMd5.size() - 1);
  Bytes cutTransform = V2(header, {md5, copy});
  // Leaves 10 of the transform chunk's 12 bytes: its tag and size are complete but its type is
  // cut. That counts as a missing chunk, not as a bad size.
  cutTransform.resize(16 + 40 + 10);
  // One text covers several causes: a chunk that is absent, one that is cut short and one hidden
  // behind a chunk of size 0 are all reported as not found. The last row has the right tag but
  // only 10 of the 16 header bytes, and is reported as an unknown type.
  std::vector<Case> cases = {
      {"no MD5 chunk", V2(header, {copy}), "New style patch - couldn't find MD5 chunk"},
      {"no chunks", header, "New style patch - couldn't find MD5 chunk"},
      {"MD5 chunk cut short", cutMd5, "New style patch - couldn't find MD5 chunk"},
      {"no transform chunk", V2(header, {md5}), "New style patch - couldn't find transform chunk"},
      {"zero-size chunk first", V2(header, {zeroSize, md5, copy}), "New style patch - couldn't find MD5 chunk"},
      {"zero-size chunk before the transform", V2(header, {md5, zeroSize, copy}),
       "New style patch - couldn't find transform chunk"},
      {"transform size below 12", V2(header, {md5, shortTransform}), "New style patch - bad transform chunk size"},
      {"transform past the end", V2(header, {md5, longTransform}), "New style patch - bad transform chunk size"},
      {"transform header cut", cutTransform, "New style patch - couldn't find transform chunk"},
      {"header cut short", Bytes{'P', 'T', 'C', 'H', 0, 0, 0, 0, 1, 2}, "Unknown patch type!"},
  };
  for (const Case& c : cases) {
    Parsed parsed = Open(c.data);
    EXPECT_FALSE(parsed.patch) << c.name;
    EXPECT_EQ(parsed.error, c.error) << c.name;
  }
  // The one-call form has no error text to give, so a patch that does not parse shows just as
  // false.
  Bytes target(10);
  EXPECT_FALSE(P::ApplyFromMemory(cases[0].data.data(), cases[0].data.size(), target.data(), 10, kSource.data(), 10));
}

TEST(PatchParse, LegacyHeaders) {
  struct Case {
    const char* name;
    Bytes data;
    const char* error;  // null: parses
    uint32_t type;
  };
  // The type byte takes single values, so 3 is refused although 1 and 2 are both valid. The row
  // with header size 23 still holds 24 bytes and therefore gets past the length check to the
  // mismatch. Source size 6 and target size 7 differ so that swapped fields would show.
  std::vector<Case> cases = {
      {"23 bytes", Bytes(23, 0x18), "Failed to read old-style header - too short?", 0},
      {"empty", {}, "Failed to read old-style header - too short?", 0},
      {"header size", Legacy(1, 0, 0, 0, {}, 23), "Old style patch - header size mismatch", 0},
      {"version", Legacy(1, 0, 0, 0, {}, 24, 3), "Old style patch - version mismatch", 0},
      {"type 3", Legacy(3, 0, 0, 0, {}), "Old style patch - Invalid flag for transform type", 0},
      {"type 0", Legacy(0, 0, 0, 0, {}), "Old style patch - Invalid flag for transform type", 0},
      {"COPY", Legacy(1, 5, 6, 7, {}), nullptr, P::kTransformCopy},
      {"BSDP", Legacy(2, 5, 6, 7, {}), nullptr, P::kTransformBsdiff},
      {"BSD0", Legacy(4, 5, 6, 7, {}), nullptr, P::kTransformPackedBsdiff},
      {"CPOG", Legacy(16, 5, 6, 7, {}), nullptr, P::kTransformCpog},
      {"COUP", Legacy(32, 5, 6, 7, {1, 2}), nullptr, P::kTransformCoup},
  };
  for (const Case& c : cases) {
    Parsed parsed = Open(c.data);
    if (c.error) {
      EXPECT_FALSE(parsed.patch) << c.name;
      EXPECT_EQ(parsed.error, c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(parsed.patch) << c.name << ": " << parsed.error;
    EXPECT_STREQ(parsed.patch->GetTypeName(), "legacy");
    EXPECT_EQ(parsed.patch->GetTransformType(), c.type) << c.name;
    EXPECT_EQ(parsed.patch->GetSourceSize(), 6u);
    EXPECT_EQ(parsed.patch->GetTargetSize(), 7u);
    EXPECT_EQ(parsed.patch->GetTransformOffset(), 24u);
    // Starts at a value no row expects, so a call that leaves `size` unwritten fails even where
    // the data is empty.
    size_t size = 99;
    EXPECT_EQ(parsed.patch->GetTransformData(&size), c.data.data() + 24);
    EXPECT_EQ(size, c.data.size() - 24);
  }
}

// A patch whose bytes are only partly in memory: the rest comes from the stream's source.
class BytesSource final : public P::IStream {
 public:
  explicit BytesSource(const Bytes& bytes) : bytes_(bytes) {}
  bool Read(uint64_t offset, void* destination, size_t count) override {
    // The first test keeps the subtraction from going below zero, and subtracting instead of
    // adding avoids overflow for large values. With 100 bytes, offset 90 and count 11 fail because
    // 11 exceeds 10; nothing is copied in part.
    if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
    std::memcpy(destination, bytes_.data() + offset, count);
    return true;
  }

 private:
  // A reference, not a copy: the bytes have to outlive this object.
  const Bytes& bytes_;
};

TEST(PatchParse, BytesBeyondTheAvailableComeFromTheSource) {
  Bytes chunked = V2(PatchHeader(uint32_t(kSource.size()), uint32_t(kTarget.size())),
                     {Md5Chunk(kSource, kTarget), TransformChunk("BSDP", SimpleDifference(kSource, kTarget).Build())});
  Bytes legacy = Legacy(2, Crc(kSource), 3000, 3300, SimpleDifference(kSource, kTarget).Build());
  for (const Bytes* data : {&chunked, &legacy}) {
    // The limits fall at different places: nothing in memory, inside the file header, inside the
    // transform chunk's header (bytes 56 to 67) or the legacy patch's first control triple, and
    // just before the last byte.
    for (size_t held : {size_t{0}, size_t{10}, size_t{60}, data->size() - 1}) {
      // Declared before the patch, so it is destroyed after it; the patch can still read from it
      // while verifying and applying.
      BytesSource source(*data);
      auto* stream = new P::PatchStream;
      // `available` is how many leading bytes may be used from memory, while `total` is the length
      // of the whole patch. Reads beyond the first have to go through `source`.
      stream->available = held;
      stream->data = data->data();
      stream->total = data->size();
      stream->source = &source;
      std::string error;
      std::unique_ptr<P::Patch> patch(P::Parse(stream, &error));
      ASSERT_TRUE(patch) << held << ": " << error;
      EXPECT_EQ(patch->GetTargetSize(), kTarget.size());
      std::string verify;
      EXPECT_TRUE(patch->VerifySource(kSource.data(), kSource.size(), &verify)) << verify;
      Bytes out(kTarget.size());
      ASSERT_TRUE(patch->Apply(kSource.data(), kSource.size(), out.data(), out.size())) << held;
      EXPECT_EQ(out, kTarget);
    }
  }
}

TEST(PatchVerify, Md5AndCrcTexts) {
  Bytes data = V2(PatchHeader(3000, 3300), {Md5Chunk(kSource, kTarget), TransformChunk("COPY", {})});
  Parsed parsed = Open(data);
  ASSERT_TRUE(parsed.patch);
  Bytes wrong = kSource;
  // Changes one bit and keeps the length, so the digest is the only thing that can give the
  // mismatch away.
  wrong[0] ^= 1;
  std::string error;
  EXPECT_FALSE(parsed.patch->VerifySource(wrong.data(), wrong.size(), &error));
  auto hex = [](const std::array<uint8_t, 16>& d) {
    char text[33];
    // Each call writes two digits and a terminator, which the next call overwrites. The last
    // terminator lands at index 32, hence the 33 bytes.
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02X", d[i]);
    return std::string(text);
  };
  EXPECT_EQ(error, "(MD5 mismatch: expected 0x" + hex(Md5(kSource)) + ", actual 0x" + hex(Md5(wrong)) + ".)");

  Bytes legacy = Legacy(1, Crc(kSource), 3000, 3000, kSource);
  parsed = Open(legacy);
  ASSERT_TRUE(parsed.patch);
  EXPECT_TRUE(parsed.patch->VerifySource(kSource.data(), kSource.size(), &error));
  EXPECT_FALSE(parsed.patch->VerifySource(wrong.data(), wrong.size(), &error));
  char expected[80];
  // The CRC text uses lower-case digits, the MD5 text upper-case ones; the comparison is exact.
  std::snprintf(expected, sizeof expected, "(CRC mismatch: expected 0x%08x, actual 0x%08x.)", Crc(kSource), Crc(wrong));
  EXPECT_EQ(error, expected);
}

TEST(ApplyTransform, CopyAndErrors) {
  Bytes source = {1, 2, 3, 4, 5};
  Bytes copy = TransformChunk("COPY", {});
  Bytes target(5);
  ASSERT_TRUE(P::ApplyTransform(copy.data(), copy.size(), target.data(), 5, source.data(), 5));
  EXPECT_EQ(target, source);

  // Cleared first, so that the 1006 read below must come from this call.
  Corvanta::Error::SetLastError(0);
  EXPECT_FALSE(P::ApplyTransform(copy.data(), copy.size(), target.data(), 4, source.data(), 5));
  LastRecord record = Newest();
  EXPECT_EQ(record.code, 1006u);
  EXPECT_EQ(record.category, 4u);
  // After the type come the data size without the 12 header bytes, the target size and the source
  // size: no data, 4 and 5.
  EXPECT_EQ(record.text, "ApplyTransform - apply patch error " + std::to_string(P::kTransformCopy) + " 0 4 5");
  EXPECT_EQ(Corvanta::Error::GetLastError(), 1006u);

  Bytes unknown = TransformChunk("ABCD", {9, 9});
  EXPECT_FALSE(P::ApplyTransform(unknown.data(), unknown.size(), target.data(), 5, source.data(), 5));
  EXPECT_EQ(Newest().text, "ApplyTransform - apply patch error " + std::to_string(P::MakeFourCC("ABCD")) + " 2 5 5");

  // Sampled before the call, because the newest record would otherwise be the one left by the
  // unknown type above.
  int32_t before = NewestIndex();
  Bytes coup = TransformChunk("COUP", {});
  EXPECT_FALSE(P::ApplyTransform(coup.data(), coup.size(), target.data(), 5, source.data(), 5));
  EXPECT_EQ(NewestIndex(), before) << "COUP fails without a record";

  // The chunk's size is checked against the bytes there are.
  EXPECT_FALSE(P::ApplyTransform(copy.data(), 11, target.data(), 5, source.data(), 5));
  Bytes lying = TransformChunk("BSDP", Bytes(40));
  // The chunk claims 12 + 40 = 52 bytes and 51 are offered.
  EXPECT_FALSE(P::ApplyTransform(lying.data(), lying.size() - 1, target.data(), 5, source.data(), 5));
}

// ApplyTransform is also handed chunks that no parse has checked: the size a chunk claims must lie
// within the bytes there are, whatever the transform does with its data.
TEST(ApplyTransform, ChunkClaimingMoreThanThereIsIsNotApplied) {
  Bytes source = {1, 2, 3, 4, 5};
  Bytes chunk = TransformChunk("COPY", {7, 7, 7});
  // The chunk has 15 bytes. The first length, 14, lacks one byte of data; the second, 12, holds
  // the complete header and no data at all.
  for (size_t available : {chunk.size() - 1, size_t{12}}) {
    SCOPED_TRACE(available);
    Corvanta::Error::SetLastError(0);
    Bytes target(5, 0xEE);
    EXPECT_FALSE(P::ApplyTransform(chunk.data(), available, target.data(), 5, source.data(), 5));
    // Here the first number after the type is the whole claimed size, 8 + 4 + 3 = 15, not the 3
    // data bytes, and it is the same for both lengths.
    EXPECT_EQ(Newest().text, "ApplyTransform - apply patch error " + std::to_string(P::kTransformCopy) + " 15 5 5");
    EXPECT_EQ(Corvanta::Error::GetLastError(), 1006u);
    // The fill value shows that a refused chunk leaves the target untouched.
    EXPECT_EQ(target, Bytes(5, 0xEE));
  }
  Bytes target(5, 0xEE);
  // With all 15 bytes present the chunk applies. COPY in a chunk takes its output from the source
  // and ignores the three 7s, unlike the legacy COPY below, which takes it from the patch.
  EXPECT_TRUE(P::ApplyTransform(chunk.data(), chunk.size(), target.data(), 5, source.data(), 5));
  EXPECT_EQ(target, source);
}

TEST(ApplyTransform, PackedDifference) {
  Bytes difference = SimpleDifference(kSource, kTarget).Build();
  // In a chunk the packed length is the plain unpacked size; a legacy patch needs 24 added, as the
  // next test shows.
  Bytes chunk = TransformChunk("BSD0", PackBsd0(difference, 0));
  Bytes out(kTarget.size());
  ASSERT_TRUE(P::ApplyTransform(chunk.data(), chunk.size(), out.data(), out.size(), kSource.data(), kSource.size()));
  EXPECT_EQ(out, kTarget);
}

TEST(LegacyApply, Transforms) {
  Bytes difference = SimpleDifference(kSource, kTarget).Build();
  uint32_t crc = Crc(kSource);
  struct Case {
    const char* name;
    Bytes patch;
    // The size of the output buffer, which may differ from the target size in the patch header.
    size_t targetSize;
    bool applies;
  };
  // Rows that fail depart from a valid patch in one point. A buffer larger than the header's
  // target is accepted, a smaller one is not, and the source must match in both size and CRC.
  std::vector<Case> cases = {
      {"BSDP", Legacy(2, crc, 3000, 3300, difference), 3300, true},
      {"BSD0", Legacy(4, crc, 3000, 3300, PackBsd0(difference, 24)), 3300, true},
      {"BSD0 without the 24", Legacy(4, crc, 3000, 3300, PackBsd0(difference, 0)), 3300, false},
      {"COPY", Legacy(1, crc, 3000, 3300, kTarget), 3300, true},
      {"CPOG", Legacy(16, crc, 3000, 3300, kTarget), 3300, true},
      {"COPY shorter than its target", Legacy(1, crc, 3000, 3300, Bytes(kTarget.begin(), kTarget.end() - 1)), 3300,
       false},
      {"COPY larger than the target", Legacy(1, crc, 3000, 3300, kTarget), 3299, false},
      {"COPY into a larger buffer", Legacy(1, crc, 3000, 3300, kTarget), 4000, true},
      {"CPOG into a larger buffer", Legacy(16, crc, 3000, 3300, kTarget), 3301, true},
      {"COPY data beyond its header's target", Legacy(1, crc, 3000, 3300, [] {
         // 3301 bytes against a header target of 3300: refused even though the buffer of 4000 has
         // room.
         Bytes longer = kTarget;
         longer.push_back(1);
         return longer;
       }()), 4000, false},
      {"COUP", Legacy(32, crc, 3000, 3300, kTarget), 3300, false},
      {"CRC mismatch", Legacy(2, crc ^ 1, 3000, 3300, difference), 3300, false},
      {"source size mismatch", Legacy(2, crc, 2999, 3300, difference), 3300, false},
      {"header target above the buffer", Legacy(2, crc, 3000, 3301, difference), 3300, false},
      {"short BSDP data", Legacy(2, crc, 3000, 3300, Bytes(difference.begin(), difference.begin() + 40)), 3300, false},
      {"no BSDP data", Legacy(2, crc, 3000, 3300, {}), 3300, false},
  };
  for (const Case& c : cases) {
    // Filled with a marker so that writes past the target can be seen. After a refused patch the
    // contents are not checked.
    Bytes out(c.targetSize, 0xEE);
    bool applied =
        P::ApplyFromMemory(c.patch.data(), c.patch.size(), out.data(), out.size(), kSource.data(), kSource.size());
    EXPECT_EQ(applied, c.applies) << c.name;
    if (applied) {
      // The target fills the front of the buffer; the rest is left as it was.
      EXPECT_EQ(Bytes(out.begin(), out.begin() + kTarget.size()), kTarget) << c.name;
      EXPECT_EQ(Bytes(out.begin() + kTarget.size(), out.end()), Bytes(c.targetSize - kTarget.size(), 0xEE)) << c.name;
    }
  }
}

TEST(FindChunk, Forms) {
  Bytes data = V2(PatchHeader(1, 1), {ChunkBytes("AAAA", {1}), Md5Chunk({}, {}), TransformChunk("COPY", {})});
  uint64_t offset = 0;
  P::ChunkHeader header{};
  ASSERT_TRUE(P::FindChunk(data.data(), data.size(), P::kFourCCTransform, &offset, &header));
  // The offset counts from the start of the file: 16 bytes of patch header, 8 + 1 for the first
  // chunk and 8 + 32 for the MD5 chunk, so 65.
  EXPECT_EQ(offset, 16u + 9 + 40);
  EXPECT_EQ(header.size, 12u);
  // Reset before each search, since the previous one left 65 in it.
  offset = 0;
  EXPECT_FALSE(P::FindChunk(data.data(), data.size(), P::MakeFourCC("NONE"), &offset, &header));

  struct Reader {
    const Bytes* bytes;
    int reads;
  } reader{&data, 0};
  // Has no captures, so its state travels through the untyped argument. The counter goes up before
  // the range check, which means failed reads count as well.
  auto read = [](void* argument, uint64_t at, void* destination, size_t count) {
    auto* r = static_cast<Reader*>(argument);
    ++r->reads;
    if (at + count > r->bytes->size()) return false;
    std::memcpy(destination, r->bytes->data() + at, count);
    return true;
  };
  offset = 0;
  ASSERT_TRUE(P::FindChunk(read, &reader, data.size(), P::kFourCCMd5, &offset, &header));
  EXPECT_EQ(offset, 16u + 9);
  // The count is exact: a search that made even one more read, say of a chunk's payload, would
  // fail here.
  EXPECT_EQ(reader.reads, 3);
}

}  // namespace
