// The caches' map against std::map, through growing, shrinking and the back-shift of erases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <string>

#include "Sound/SoundCacheMap.h"

namespace Corvanta::Frontend::Internal {
namespace {

std::string Folded(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

TEST(SoundCacheMap, AgreesWithAnOrderedMapUnderRandomInsertsAndErases) {
  std::mt19937 random(35);
  std::vector<std::string> universe;
  for (int i = 0; i < 200; ++i) {
    // Short keys inline, and some past the 64 inline bytes.
    std::string key = "/data/Audio/Sound" + std::to_string(i) + (i % 7 == 0 ? std::string(60, 'x') : "") + ".wav";
    universe.push_back(key);
  }
  SoundCacheMap<int> map;
  std::map<std::string, int> oracle;
  size_t largest = 0;
  for (int step = 0; step < 6000; ++step) {
    // Three phases: mostly inserts, mostly erases (down to empty), then mixed.
    const int phase = step / 2000;
    const bool insert = phase == 0 ? random() % 4 != 0 : phase == 1 ? random() % 4 == 0 : random() % 2 == 0;
    std::string key = universe[random() % universe.size()];
    // The same key in another case is the same key.
    if (random() % 2) key = Folded(key);
    if (insert) {
      const int value = step;
      const bool fresh = oracle.emplace(Folded(key), value).second;
      ASSERT_EQ(map.Insert(key.c_str(), value), fresh) << step;
    } else {
      ASSERT_EQ(map.Erase(key.c_str()), oracle.erase(Folded(key)) == 1) << step;
    }
    ASSERT_EQ(map.Size(), oracle.size());
    const size_t capacity = map.Capacity();
    largest = std::max(largest, capacity);
    if (capacity) {
      ASSERT_GE(capacity, 8u);
      ASSERT_EQ(capacity & (capacity - 1), 0u);
      ASSERT_LE(map.Size() * 4, capacity * 3 + 4);
    }
    if (step % 50 != 0 && step <= 5900) continue;
    for (const std::string& probe : universe) {
      int got = -1;
      auto found = oracle.find(Folded(probe));
      ASSERT_EQ(map.Find(probe.c_str(), &got), found != oracle.end()) << step << " " << probe;
      if (found != oracle.end()) {
        ASSERT_EQ(got, found->second);
      }
    }
  }
  EXPECT_GE(largest, 128u);  // it grew past 96 entries
}

TEST(SoundCacheMap, GrowsAtThreeQuartersAndShrinksAtThreeEighths) {
  SoundCacheMap<int> map;
  EXPECT_EQ(map.Capacity(), 0u);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(map.Insert(("k" + std::to_string(i)).c_str(), i));
  EXPECT_EQ(map.Capacity(), 8u);
  ASSERT_TRUE(map.Insert("k6", 6));  // finds 6 of 8: doubles
  EXPECT_EQ(map.Capacity(), 16u);
  EXPECT_FALSE(map.Insert("K6", 60));  // already there: nothing changes
  int value = 0;
  ASSERT_TRUE(map.Find("K6", &value));
  EXPECT_EQ(value, 6);
  // 7 of 16; erases from 6 (three eighths) on halve it.
  ASSERT_TRUE(map.Erase("k0"));
  EXPECT_EQ(map.Capacity(), 16u);
  ASSERT_TRUE(map.Erase("k1"));
  EXPECT_EQ(map.Capacity(), 8u);
  for (int i = 2; i < 7; ++i) ASSERT_TRUE(map.Find(("K" + std::to_string(i)).c_str(), &value));
  for (int i = 2; i < 7; ++i) ASSERT_TRUE(map.Erase(("k" + std::to_string(i)).c_str()));
  EXPECT_EQ(map.Capacity(), 8u);  // never below 8
  EXPECT_EQ(map.Size(), 0u);
}

}  // namespace
}  // namespace Corvanta::Frontend::Internal
