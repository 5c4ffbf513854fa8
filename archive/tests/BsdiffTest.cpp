// The bsdiff variant and its "BSD0" packed form.
#include <Corvanta/ByteBuffer.h>
#include <Corvanta/Archive/Patch.h>
#include <gtest/gtest.h>

#include "PatchBuilders.h"

using namespace ArchiveTest;
using Corvanta::Patch::ApplyBsdiff40;

namespace {

// The tests assemble differences from parts that can be changed one by one (control entries, diff
// bytes, extra bytes, header fields), then apply them to a source or unpack them from the packed
// form. Apply takes the target's size from the vector, so a test must size the target before the
// call, and a difference whose stored target size disagrees is refused. The UnpackBsd0 tests work
// on hand-written runs first and on a whole difference last.
bool Apply(const Bytes& difference, Bytes& target, const Bytes& source) {
  return ApplyBsdiff40(difference.data(), difference.size(), target.data(), target.size(), source.data(),
                       source.size());
}

TEST(ApplyBsdiff40, AddsSourceAndCopiesExtra) {
  Bytes source = {10, 20, 30, 40, 50};
  // The fill value makes a target byte that was never written show up in the comparison.
  Bytes target(8, 0xEE);
  Bsdiff d;
  // An entry is add, copy, seek: five diff bytes are added to source bytes (10 + 1 = 11), three
  // extra bytes are copied, and the source position then moves by 0.
  d.control = {{5, 3, 0}};
  d.diff = {1, 2, 3, 4, 5};
  d.extra = {7, 8, 9};
  d.targetSize = 8;
  ASSERT_TRUE(Apply(d.Build(), target, source));
  EXPECT_EQ(target, (Bytes{11, 22, 33, 44, 55, 7, 8, 9}));
}

TEST(ApplyBsdiff40, TargetSizeZero) {
  Bytes source = {1, 2, 3};
  Bytes target;
  Bsdiff empty;
  empty.targetSize = 0;
  Bytes data = empty.Build();
  // With all three blocks empty only the 32-byte header remains.
  ASSERT_EQ(data.size(), 32u);
  EXPECT_TRUE(ApplyBsdiff40(data.data(), data.size(), nullptr, 0, source.data(), source.size()));
  Bytes longer = data;
  longer.push_back(0);
  EXPECT_FALSE(ApplyBsdiff40(longer.data(), longer.size(), nullptr, 0, source.data(), source.size()));
  Bsdiff withControl;
  withControl.targetSize = 0;
  // An entry that adds, copies and seeks nothing would not change the target, yet it is refused
  // because the target is already complete.
  withControl.control = {{0, 0, 0}};
  Bytes control = withControl.Build();
  EXPECT_FALSE(ApplyBsdiff40(control.data(), control.size(), nullptr, 0, source.data(), source.size()));
}

TEST(ApplyBsdiff40, NegativeSeekAndSourceBounds) {
  Bytes source = {100, 101, 102, 103};
  Bytes target(12, 0xEE);
  Bsdiff d;
  // Add 4 over the source, seek back 6 (oldPos -2), add 4 (two bytes before the source add
  // nothing), seek forward 10 (oldPos 12, past the end), add 4 (nothing added).
  d.control = {{4, 0, -6}, {4, 0, 10}, {4, 0, 0}};
  d.diff = {1, 1, 1, 1, 5, 5, 5, 5, 9, 9, 9, 9};
  d.targetSize = 12;
  ASSERT_TRUE(Apply(d.Build(), target, source));
  // The second add covers source positions -2 to 1: the first two bytes stay 5, the others become
  // 100 + 5 and 101 + 5. The source position is then 2, and the seek takes it to 12.
  EXPECT_EQ(target, (Bytes{101, 102, 103, 104, 5, 5, 105, 106, 9, 9, 9, 9}));
}

TEST(ApplyBsdiff40, MalformedDifferencesFail) {
  Bytes source = Make(Kind::Text, 64);
  Bytes wanted = Make(Kind::Text, 80, 9);
  Bsdiff good = SimpleDifference(source, wanted);
  Bytes target(wanted.size());
  // The unchanged difference must apply first, so that each failure below comes from the case's
  // own change.
  ASSERT_TRUE(Apply(good.Build(), target, source));
  EXPECT_EQ(target, wanted);

  struct Case {
    const char* name;
    Bytes data;
  };
  std::vector<Case> cases;
  {
    Bytes data = good.Build();
    data.push_back(0);
    cases.push_back({"extra byte left over", data});
  }
  {
    Bsdiff d = good;
    d.diff.push_back(1);
    cases.push_back({"diff byte left over", d.Build()});
  }
  {
    Bsdiff d = good;
    d.control.push_back({0, 0, 0});
    cases.push_back({"control entry left over", d.Build()});
  }
  {
    Bsdiff d = good;
    d.control[0].copy -= 1;
    // The extra block shrinks along with the copy count, so no byte is left over and only the
    // target comes up one byte short.
    d.extra.pop_back();
    cases.push_back({"control ends before the target", d.Build()});
  }
  {
    Bsdiff d = good;
    d.controlLength = 24;  // claims a second entry that is not there
    Bytes data = d.Build();
    cases.push_back({"control block past the end", data});
  }
  {
    Bsdiff d = good;
    d.controlLength = 1000;
    cases.push_back({"control length past the data", d.Build()});
  }
  {
    Bsdiff d = good;
    d.diffLength = 1000;
    cases.push_back({"diff length past the data", d.Build()});
  }
  {
    Bsdiff d = good;
    d.control[0].add = -1;
    cases.push_back({"negative add", d.Build()});
  }
  {
    Bsdiff d = good;
    d.control[0].copy = -1;
    cases.push_back({"negative copy", d.Build()});
  }
  {
    Bsdiff d = good;
    d.control[0].add += 1;
    cases.push_back({"add past the diff block", d.Build()});
  }
  {
    Bsdiff d = good;
    d.control[0].copy += 1;
    // The added byte keeps the extra block long enough, which leaves the target's end as the only
    // limit that is passed.
    d.extra.push_back(0);
    cases.push_back({"copy past the target", d.Build()});
  }
  {
    Bsdiff d = good;
    d.targetSize += 1;
    cases.push_back({"stored target size differs", d.Build()});
  }
  {
    Bytes data = good.Build();
    // Numbers are stored as sign and magnitude, so the top bit turns 12 into -12, not into the
    // large negative value of two's complement.
    data[11] |= 0x80;  // sign bit of the control length: -12
    cases.push_back({"negative control length", data});
  }
  {
    Bytes data = good.Build();
    data[7] = '1';
    cases.push_back({"bad magic", data});
  }
  {
    Bytes data = good.Build();
    data.resize(31);
    cases.push_back({"shorter than the header", data});
  }

  for (const Case& c : cases) {
    Bytes out(wanted.size());
    EXPECT_FALSE(Apply(c.data, out, source)) << c.name;
  }
}

TEST(UnpackBsd0, RunsAndClipping) {
  Bytes packed;
  Put32(packed, 10);
  // A control byte with its high bit set is followed by (low 7 bits + 1) literal bytes; without
  // it, it stands for (value + 1) zeros. Nine bytes exist before the last run, so only one of its
  // six zeros fits the size of 10.
  packed.insert(packed.end(), {0x82, 1, 2, 3, 0x01, 0x83, 4, 5, 6, 7, 0x05});  // 3 literal, 2 zero, 4 literal, 6 zero
  Corvanta::Util::ByteBuffer out;
  ASSERT_TRUE(Corvanta::Patch::UnpackBsd0(packed.data(), packed.size(), 0, &out));
  ASSERT_EQ(out.size, 10u);
  EXPECT_EQ(Bytes(out.bytes, out.bytes + out.size), (Bytes{1, 2, 3, 0, 0, 4, 5, 6, 7, 0}));
}

TEST(UnpackBsd0, HeaderAdjustmentAndShortData) {
  Corvanta::Util::ByteBuffer out;
  Bytes small;
  // The size field counts the adjustment too, so 23 with an adjustment of 24 would give a negative
  // size.
  Put32(small, 23);
  EXPECT_FALSE(Corvanta::Patch::UnpackBsd0(small.data(), small.size(), 24, &out)) << "size below the adjustment";
  EXPECT_FALSE(Corvanta::Patch::UnpackBsd0(small.data(), 3, 0, &out)) << "no size field";

  // A size field promising far more than the runs can give: capped, no huge allocation, zeros.
  Bytes greedy;
  Put32(greedy, 0xFFFFFFF0u);
  greedy.insert(greedy.end(), {0x81, 9, 9});
  ASSERT_TRUE(Corvanta::Patch::UnpackBsd0(greedy.data(), greedy.size(), 24, &out));
  // Three bytes follow the size field, and one byte can yield at most 128 (0x7F, a run of zeros),
  // so the size is capped at 384.
  EXPECT_EQ(out.size, 3u * 128);
  EXPECT_EQ(out.bytes[0], 9);
  EXPECT_EQ(out.bytes[1], 9);
  for (size_t i = 2; i < out.size; ++i) ASSERT_EQ(out.bytes[i], 0) << i;

  // Runs that end before the unpacked size leave zeros.
  Bytes partial;
  // The adjustment of 24 is taken off again, which leaves 50 bytes of output.
  Put32(partial, 24 + 50);
  partial.insert(partial.end(), {0x80, 7});
  ASSERT_TRUE(Corvanta::Patch::UnpackBsd0(partial.data(), partial.size(), 24, &out));
  ASSERT_EQ(out.size, 50u);
  EXPECT_EQ(out.bytes[0], 7);
  for (size_t i = 1; i < 50; ++i) ASSERT_EQ(out.bytes[i], 0) << i;
}

TEST(UnpackBsd0, RoundTripOfADifference) {
  Bytes source = Make(Kind::Text, 5000);
  Bytes wanted = source;
  // Changing only every 97th byte leaves long runs of zeros in the diff block, and those are what
  // the packing shortens.
  for (size_t i = 0; i < wanted.size(); i += 97) wanted[i] ^= 0x20;
  wanted.resize(5500, 'q');
  Bytes difference = SimpleDifference(source, wanted).Build();
  // Packing and unpacking must use the same adjustment, here 0, or the sizes would not agree.
  Bytes packed = PackBsd0(difference, 0);
  EXPECT_LT(packed.size(), difference.size());
  Corvanta::Util::ByteBuffer out;
  ASSERT_TRUE(Corvanta::Patch::UnpackBsd0(packed.data(), packed.size(), 0, &out));
  EXPECT_EQ(Bytes(out.bytes, out.bytes + out.size), difference);
}

}  // namespace
