// The reading of numeric attributes: the leading decimal number, or 0, never a wrapped value.
#include <gtest/gtest.h>

#include <limits>

#include "Attributes/DecimalAttribute.h"

namespace Corvanta::Installer {
namespace {

TEST(DecimalAttribute, ReadsTheLeadingNumberAndClampsAtTheLimits) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {nullptr, 0}, {"", 0}, {"abc", 0}, {"yes", 0}, {"-", 0}, {"12MB", 12}, {"  +7", 7}, {"\t-1", -1},
      {"4000", 4000}, {"1 2", 1}, {"99999999999", std::numeric_limits<int32_t>::max()},
      {"-99999999999", std::numeric_limits<int32_t>::min()}, {"-2147483648", std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(ReadDecimalAttribute(c.text), c.value);
  }
}

}  // namespace
}  // namespace Corvanta::Installer
