/*
 * Checks the processor and memory figures along three routes. The fixture tests replace the value
 * source with an in-memory table, so exact results and the number of reads can be asserted. The
 * text test hands a sample cpuinfo listing straight to the parser, and the last test asks the real
 * machine, where bounds are about all that can be checked. Some figures are cached between calls,
 * so the caches must be cleared whenever the source changes under a test that expects fresh
 * answers.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Corvanta/System.h"
#include "Corvanta/Test/SystemTesting.h"
#include "System/SystemInternal.h"

namespace Corvanta::System {
namespace {

// Answers from a table and counts the reads of every name.
struct TableSource : Testing::ValueSource {
  std::map<std::string, uint64_t> values;
  std::map<std::string, int> reads;
  bool Read(const char* name, uint64_t* value) override {
    // Counted before the lookup, so a name missing from the table leaves a trace too. A name
    // absent from reads was therefore never asked for.
    ++reads[name];
    auto found = values.find(name);
    if (found == values.end()) return false;
    *value = found->second;
    return true;
  }
};

class CpuTest : public ::testing::Test {
 protected:
  void SetUp() override { Testing::ResetCaches(); }
  void TearDown() override {
    // The registered table is a member of the fixture, so it has to be withdrawn before the
    // fixture dies. Clearing the caches keeps its values out of later tests.
    Testing::SetValueSource(nullptr);
    Testing::ResetCaches();
  }
  TableSource source;
};

TEST_F(CpuTest, FeatureBitsComeOnlyFromTheTableAndAreReadOnce) {
  for (const char* name : {"hw.optional.mmx", "hw.optional.sse", "hw.optional.sse2", "hw.optional.sse3",
                           "hw.optional.sse4", "hw.optional.altivec", "hw.optional.x86_64", "hw.optional.avx"})
    source.values[name] = 7;
  Testing::SetValueSource(&source);
  // The table holds 7 rather than 1, so any non-zero value must set its bit. The expected bits add
  // up to 0x1B6.
  EXPECT_EQ(GetCpuFeatures(), 0x02u | 0x04u | 0x10u | 0x80u | 0x100u | 0x20u);
  // A second call, so that the read count below tells a cached answer from a fresh one.
  EXPECT_EQ(GetCpuFeatures() & 0x08u, 0u);
  EXPECT_EQ(source.reads["hw.optional.sse"], 1);  // cached
  // count() does not insert, whereas indexing the map would create the entry.
  EXPECT_EQ(source.reads.count("hw.optional.avx"), 0u);

  Testing::ResetCaches();
  source.values["hw.optional.sse"] = 0;
  source.values.erase("hw.optional.mmx");
  // A value of 0 and a missing name both leave their bit clear: 0x1B6 without 0x02 and 0x04 is
  // 0x1B0.
  EXPECT_EQ(GetCpuFeatures(), 0x10u | 0x80u | 0x100u | 0x20u);
}

TEST_F(CpuTest, FailedReadsGiveZeroExceptThePackageCount) {
  Testing::SetValueSource(&source);  // knows nothing
  EXPECT_EQ(GetCpuPackageCount(), 1u);
  EXPECT_EQ(GetLogicalCpuCount(), 0u);
  EXPECT_EQ(GetCpuFrequency(), 0u);
  EXPECT_EQ(GetPhysicalMemory(), 0u);
  EXPECT_EQ(GetCpuFeatures(), 0u);
  // The logical count is read again while it is 0; the package count stays as first stored.
  source.values["hw.ncpu"] = 12;
  source.values["hw.packages"] = 2;
  EXPECT_EQ(GetLogicalCpuCount(), 12u);
  EXPECT_EQ(GetCpuPackageCount(), 1u);
  // Frequency and memory are not cached.
  source.values["hw.memsize"] = 1ull << 34;
  source.values["hw.cpufrequency"] = 2400000000ull;
  // 1 << 34 needs more than 32 bits and 2400000000 more than a signed 32-bit integer, so a
  // narrowed result would show here.
  EXPECT_EQ(GetPhysicalMemory(), 1ull << 34);
  EXPECT_EQ(GetCpuFrequency(), 2400000000ull);
}

TEST_F(CpuTest, InfoRecordTakesEveryField) {
  source.values = {{"hw.ncpu", 8},
                   {"hw.packages", 1},
                   {"hw.optional.sse2", 1},
                   {"machdep.cpu.model", 158},
                   {"machdep.cpu.extmodel", 9},
                   {"machdep.cpu.family", 6},
                   {"machdep.cpu.extfamily", 0},
                   {"machdep.cpu.stepping", 10},
                   {"machdep.cpu.signature", 0x906EA}};
  Testing::SetValueSource(&source);
  CpuInfo info{};
  ASSERT_TRUE(GetCpuInfo(&info));
  EXPECT_EQ(info.model, 158u);
  EXPECT_EQ(info.extendedModel, 9u);
  EXPECT_EQ(info.family, 6u);
  EXPECT_EQ(info.extendedFamily, 0u);
  EXPECT_EQ(info.stepping, 10u);
  EXPECT_EQ(info.signature, 0x906EAu);
  EXPECT_EQ(info.one, 1u);
  // Only the SSE2 name is in the table; the other feature reads fail and add no bit.
  EXPECT_EQ(info.features, 0x10u);
  EXPECT_GE(info.physicalProcessors, 1u);
  EXPECT_EQ(info.logicalProcessors, 8u);
  EXPECT_EQ(info.packages, 1u);
}

TEST(CpuInfoText, X86FieldsCombineIntoSignatureAndExtendedValues) {
  // The listing holds lines with a common beginning ("model" and "model name") and a second
  // processor after the blank line. Linux lists SSE3 as "pni", which is why hw.optional.sse3 is
  // expected to be 1.
  const std::string text =
      "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
      "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\nstepping\t: 10\ncpu MHz\t\t: 3192.000\n"
      "flags\t\t: fpu vme mmx fxsr sse sse2 pni ssse3 sse4_1 sse4_2 avx\n\nprocessor\t: 1\n";
  // The signature packs the fields: model 158 is 0x9E, split into extended model 9 and low digit
  // 0xE, so 9 << 16 | 6 << 8 | 0xE << 4 | 10 gives 0x906EA. The model itself is still reported
  // whole.
  struct {
    const char* name;
    uint64_t value;
  } cases[] = {{"machdep.cpu.family", 6},     {"machdep.cpu.model", 158},   {"machdep.cpu.extmodel", 9},
               {"machdep.cpu.extfamily", 0},  {"machdep.cpu.stepping", 10}, {"machdep.cpu.signature", 0x906EA},
               {"hw.optional.mmx", 1},        {"hw.optional.sse", 1},       {"hw.optional.sse2", 1},
               {"hw.optional.sse3", 1},       {"hw.optional.sse4", 1}};
  for (const auto& c : cases) {
    // No case expects 99, so a parser that returns true without storing a value is caught, even
    // where the answer is 0.
    uint64_t value = 99;
    EXPECT_TRUE(Internal::CpuInfoValue(text, c.name, &value)) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  uint64_t value = 0;
  EXPECT_FALSE(Internal::CpuInfoValue(text, "hw.optional.altivec", &value));  // no PowerPC "cpu" line

  // "sse" must be a whole flag, not a piece of "sse2".
  const std::string onlySse2 = "cpu family\t: 15\nmodel\t: 4\nstepping\t: 1\nflags\t: fpu sse2 ssse3\n";
  // The read succeeds with 0, since a flags line without the flag is an answer; false is kept for
  // values the text cannot give.
  ASSERT_TRUE(Internal::CpuInfoValue(onlySse2, "hw.optional.sse", &value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(Internal::CpuInfoValue(onlySse2, "machdep.cpu.extfamily", &value));
  EXPECT_EQ(value, 0u);
  // Family 15, model 4 and stepping 1 give 0xF << 8 | 4 << 4 | 1, which is 0xF41.
  ASSERT_TRUE(Internal::CpuInfoValue(onlySse2, "machdep.cpu.signature", &value));
  EXPECT_EQ(value, 0xF41u);
}

TEST(CpuFigures, MachineValuesAreSane) {
  Testing::ResetCaches();
  uint32_t logical = GetLogicalCpuCount();
  EXPECT_GE(logical, 1u);
  EXPECT_LE(logical, 65536u);
  EXPECT_GE(GetCpuPackageCount(), 1u);
  EXPECT_LE(GetCpuPackageCount(), logical);
  EXPECT_GT(GetPhysicalMemory(), 64ull << 20);
  // 0x1B6 is the set of bits the table test obtains; no other bit may appear on a real machine.
  EXPECT_EQ(GetCpuFeatures() & ~0x1B6u, 0u);
  CpuInfo info{};
  ASSERT_TRUE(GetCpuInfo(&info));
  EXPECT_GE(info.physicalProcessors, 1u);
  EXPECT_LE(info.physicalProcessors, logical);
  EXPECT_EQ(info.one, 1u);
#if defined(__x86_64__)
  EXPECT_NE(GetCpuFeatures() & kFeatureSSE2, 0u);  // every x86-64 processor has it
  EXPECT_NE(info.family, 0u);
#endif
}

}  // namespace
}  // namespace Corvanta::System
