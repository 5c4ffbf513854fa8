// Value lines: the escaped form of the preference files and its reader.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Registry/RegistryInternal.h"

namespace Corvanta::Installer::Registry {
namespace {

// The writer appends to the string it is given and ends the line with a newline itself.
std::string Escape(const std::string& bytes) {
  std::string out;
  SRegWriteEscaped(&out, bytes.data(), bytes.size());
  return out;
}

// The reader moves the cursor past what it took, line end included; consumed is that distance.
std::string Unescape(const std::string& line, size_t* consumed = nullptr) {
  const char* cursor = line.data();
  std::string bytes = SRegReadEscaped(&cursor, line.data() + line.size());
  if (consumed) *consumed = size_t(cursor - line.data());
  return bytes;
}

struct EscapeCase {
  const char* name;
  std::string bytes;
  std::string line;
};

class EscapeExamples : public ::testing::TestWithParam<EscapeCase> {};

// Special bytes are written as hex digits in a run between percent signs. For bytes 01, "a", 02
// the run opens, stays open over the plain "a" as 61, and closes after 02: "%016102%". A percent
// sign outside a run is doubled, and inside one it is 25.
TEST_P(EscapeExamples, WritesTheLineAndReadsTheBytesBack) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(Escape(c.bytes), c.line);
  size_t consumed = 0;
  EXPECT_EQ(Unescape(c.line + "next", &consumed), c.bytes);
  EXPECT_EQ(consumed, c.line.size()) << "the line end belongs to the line, the next record does not";
}

// Literals are split after \x01 because the compiler would take a following "a" or "b" as another
// hex digit. The zero byte needs the counted constructor, as a literal would end there.
INSTANTIATE_TEST_SUITE_P(
    Lines, EscapeExamples,
    ::testing::Values(EscapeCase{"PlainStaysPlain", "C:\\Games", "C:\\Games\n"},
                      EscapeCase{"SpecialBetweenPlain", std::string("a\x01" "b"), "a%01%b\n"},
                      EscapeCase{"LonePercent", "%", "%%\n"},
                      EscapeCase{"PercentInText", "50% off", "50%% off\n"},
                      EscapeCase{"PlainBetweenSpecialsStaysInTheRun", std::string("\x01" "a\x02"), "%016102%\n"},
                      EscapeCase{"NewlineAndTab", "\n\t", "%0A09%\n"},
                      EscapeCase{"PercentInsideARun", std::string("\x01%"), "%0125%\n"},
                      EscapeCase{"HighBytesUpperCase", std::string("\xff\xab"), "%FFAB%\n"},
                      EscapeCase{"DeleteIsPlain", "\x7f", "\x7f\n"},
                      EscapeCase{"ZeroByte", std::string(1, '\0'), "%00%\n"},
                      EscapeCase{"Empty", "", "\n"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(Escaping, RandomBytesOfAllValuesComeBackExactly) {
  // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
  std::mt19937 random(20261227);
  for (int round = 0; round < 500; ++round) {
    std::string bytes(random() % 64, '\0');
    // Mostly plain text with special bytes among it, so that runs open, carry plain bytes and close.
    for (char& c : bytes) c = char(random() % 3 ? 'a' + random() % 26 : random() % 256);
    std::string line = Escape(bytes);
    // The only newline is the last character: records are told apart by lines, so one inside the
    // data would cut the value short.
    ASSERT_EQ(line.find('\n'), line.size() - 1) << "round " << round;
    ASSERT_EQ(Unescape(line), bytes) << "round " << round << ": " << line;
  }
  std::string all;
  for (int value = 0; value < 256; ++value) all += char(value);
  EXPECT_EQ(Unescape(Escape(all)), all);
}

TEST(Escaping, ReaderTakesWhatTheWriterNeverWrites) {
  EXPECT_EQ(Unescape("%0a%"), "\n") << "lower-case digits";
  EXPECT_EQ(Unescape("%zz%"), std::string(1, '\0')) << "a non-digit counts as 0";
  // The pair 41 gives "A"; the single 4 counts as the high half of a byte, 40, which is "@".
  EXPECT_EQ(Unescape("%414%"), std::string("A@")) << "an odd digit starts a byte of its own";
  EXPECT_EQ(Unescape("ab%41"), "abA") << "a run the file ends in";
  EXPECT_EQ(Unescape("x\ry"), "x\ry");
}

}  // namespace
}  // namespace Corvanta::Installer::Registry
