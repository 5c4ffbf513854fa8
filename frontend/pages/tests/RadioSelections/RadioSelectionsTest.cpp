// The radio-selection table against std::map, and its slot order.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>
#include <string>

#include "Corvanta/Frontend/Pages/RadioSelections.h"

namespace Corvanta::Frontend::Test {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(PagesRadioSelections, AgreesWithAMapAcrossGrowingAndShrinking) {
  std::mt19937 random(31);
  RadioSelections table;
  std::map<std::string, std::string> model;  // by upper-cased group
  size_t largest = 0;
  for (int step = 0; step < 20000; ++step) {
    // Phases of mostly inserting and mostly removing, so that the table grows and shrinks.
    const bool growing = (step / 2500) % 2 == 0;
    std::string group = "Group" + std::to_string(random() % 400);
    if (random() % 2) group = Upper(group);  // the same group in another case
    const int action = int(random() % 10);
    if (growing ? action < 7 : action < 2) {
      const std::string option = "Option" + std::to_string(random() % 5);
      table.Set(group.c_str(), option.c_str());
      model[Upper(group)] = option;
    } else {
      EXPECT_EQ(table.Remove(group.c_str()), model.erase(Upper(group)) == 1);
    }
    largest = std::max(largest, table.SlotCount());
    ASSERT_EQ(table.Count(), model.size());
    // The load stays within its bounds.
    ASSERT_LE(table.Count() * 4, table.SlotCount() * 3 + 4);
    if (table.SlotCount() > 8) {
      ASSERT_GT(table.Count() * 8, table.SlotCount() * 3 / 2);
    }
    if (step % 500 == 0) {
      for (int i = 0; i < 400; ++i) {
        const std::string name = "group" + std::to_string(i);
        const std::string* found = table.Find(name.c_str());
        auto it = model.find(Upper(name));
        ASSERT_EQ(found != nullptr, it != model.end()) << name;
        if (found) {
          ASSERT_EQ(*found, it->second) << name;
        }
      }
    }
  }
  EXPECT_GE(largest, 512u);
  EXPECT_LT(table.SlotCount(), largest);
}

TEST(PagesRadioSelections, SlotOrderOfAFixedSequence) {
  RadioSelections table;
  EXPECT_EQ(table.Find("Music"), nullptr);
  EXPECT_FALSE(table.Remove("Music"));
  table.Set("Music", "On");
  table.Set("Language", "French");
  table.Set("Size", "Full");
  table.Set("music", "Off");  // replaces: groups ignore case
  EXPECT_EQ(table.Count(), 3u);
  EXPECT_EQ(table.SlotCount(), 8u);
  ASSERT_NE(table.Find("MUSIC"), nullptr);
  EXPECT_EQ(*table.Find("MUSIC"), "Off");
  // FNV-1a of the upper-cased names, & 7: LANGUAGE 3, MUSIC 4, SIZE 4 (worked out from the hash's
  // definition). Size went to 5 behind Music; the removal of Music moved it back to 4, and the
  // new entry of music took 5.
  const auto order = table.InSlotOrder();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].first, "Language");
  EXPECT_EQ(order[1].first, "Size");
  EXPECT_EQ(order[2].first, "music");
  EXPECT_EQ(order[2].second, "Off");
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
