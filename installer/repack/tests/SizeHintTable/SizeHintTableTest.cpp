#include "Corvanta/Installer/Repack/SizeHintTable.h"

#include <gtest/gtest.h>

namespace Corvanta::Installer {
namespace {

// The write jobs take 0 for "no hint"; the installer's table holds none.
TEST(SizeHintTable, EveryKeyOfTheProcessTableGivesNoHint) {
  for (uint32_t key : {0u, 1u, 0x1400000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(SizeHintTable::Get().Lookup(key), 0u);
  }
  EXPECT_EQ(&SizeHintTable::Get(), &SizeHintTable::Get());
}

}  // namespace
}  // namespace Corvanta::Installer
