// The demo's update of its level list.
#include <gtest/gtest.h>

#include "LevelUpdate.h"

namespace {

TEST(HardenLevels, RewritesEveryNthLineOnly) {
  // Lines count from 1, so an interval of 2 picks b and d.
  EXPECT_EQ(DemoTools::HardenLevels("a\nb\nc\nd\ne", 2), "a\nb difficulty=hard\nc\nd difficulty=hard\ne");
  EXPECT_EQ(DemoTools::HardenLevels("a\nb", 2), "a\nb difficulty=hard");
  // The suffix goes before the closing newline, which is kept.
  EXPECT_EQ(DemoTools::HardenLevels("a\nb\n", 2), "a\nb difficulty=hard\n");
  EXPECT_EQ(DemoTools::HardenLevels("", 2), "");
  // An interval of 0 picks no line.
  EXPECT_EQ(DemoTools::HardenLevels("a\nb\n", 0), "a\nb\n");
}

}  // namespace
