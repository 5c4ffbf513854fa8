/*
 * Checks the copy-on-write string, the RefString handle with its comparison and hash functors, and
 * two small utilities. Sharing is observed from outside: by counting allocator blocks for String,
 * and by use counts and pointer identity for RefString. A threaded test copies and changes one
 * string value concurrently.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Corvanta/Memory.h"
#include "Corvanta/RefString.h"
#include "Corvanta/StringType.h"
#include "Corvanta/Util.h"

namespace {
// Counts every block that passes through the core allocator while the test runs.
struct CountingObserver : Corvanta::Memory::AllocationObserver {
  std::atomic<int> allocs{0}, frees{0};
  void OnAlloc(void*, size_t) override { ++allocs; }
  void OnFree(void*) override { ++frees; }
  // Registration lasts exactly as long as this object, so strings to be counted must be created
  // and destroyed within its lifetime.
  CountingObserver() { Corvanta::Memory::SetObserver(this); }
  ~CountingObserver() override { Corvanta::Memory::SetObserver(nullptr); }
  int Live() const { return allocs - frees; }
};
}  // namespace

TEST(StringType, CopyOnWriteThroughTheCoreAllocator) {
  // Declared outside the inner block so that every string is destroyed while counting goes on;
  // otherwise the final Live() could not reach 0.
  CountingObserver counter;
  {
    String empty;
    EXPECT_FALSE(empty.OwnsStorage());
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(counter.allocs, 0);

    String a("hello");
    EXPECT_EQ(counter.allocs, 1);
    String b = a;  // shared, no allocation
    EXPECT_TRUE(a.SharesStorageWith(b));
    EXPECT_EQ(counter.allocs, 1);

    b += " world";  // the write makes b's storage private
    EXPECT_FALSE(a.SharesStorageWith(b));
    EXPECT_EQ(a, "hello");
    EXPECT_EQ(b, "hello world");
    // One block is a's "hello", the other b's private "hello world".
    EXPECT_EQ(counter.Live(), 2);

    String c = b;
    c.SetChar(0, 'J');
    EXPECT_EQ(b, "hello world");
    EXPECT_EQ(c, "Jello world");

    String self("ab");
    // The view points into self's own storage, so if Append moves to a larger block, the old
    // characters must stay readable until they are copied.
    self.Append(self.view());  // appending its own characters
    EXPECT_EQ(self, "abab");
    a = std::move(c);
    EXPECT_EQ(a, "Jello world");
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(StringType, CopiesCrossThreads) {
  String shared("a value shared by many threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([shared] {
      for (int i = 0; i < 2000; ++i) {
        // Each closure owns a copy of the string, so the threads create and drop handles at the
        // same time while each append must leave copy unchanged.
        String copy = shared;
        String changed = copy;
        changed += 'x';
        ASSERT_EQ(copy.length() + 1, changed.length());
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared, "a value shared by many threads");
}

TEST(RefString, SharingBorrowingAndFunctors) {
  using Corvanta::Util::RefString;
  RefString owned("Key");
  EXPECT_EQ(owned.UseCount(), 1u);
  {
    RefString shared = owned;
    EXPECT_EQ(owned.UseCount(), 2u);
    EXPECT_EQ(shared.c_str(), owned.c_str());
  }
  EXPECT_EQ(owned.UseCount(), 1u);
  RefString copy = RefString::CopyFrom(owned);
  EXPECT_NE(copy.c_str(), owned.c_str());
  RefString borrowed = RefString::Borrow("KEY");
  EXPECT_FALSE(borrowed.IsOwning());
  RefString alsoBorrowed = borrowed;  // copy of a borrowing handle borrows too
  EXPECT_FALSE(alsoBorrowed.IsOwning());
  EXPECT_STREQ(RefString(nullptr).c_str(), "");

  EXPECT_FALSE(Corvanta::Util::RefStringEqual()(owned, borrowed));
  EXPECT_TRUE(Corvanta::Util::RefStringEqualNoCase()(owned, borrowed));
  // Keys that compare equal without case must also hash alike, or a hash table would miss them.
  EXPECT_EQ(Corvanta::Util::RefStringHashNoCase()(owned), Corvanta::Util::RefStringHashNoCase()(borrowed));
  EXPECT_NE(Corvanta::Util::RefStringHash()(owned), Corvanta::Util::RefStringHash()(borrowed));
  // Byte order would give the opposite answer, as 'a' (97) comes after 'A' (65); with case
  // ignored, 'c' against 'D' decides.
  EXPECT_TRUE(Corvanta::Util::RefStringLessNoCase()(RefString::Borrow("abc"), RefString::Borrow("ABD")));
}

TEST(Util, BitArrayAllSet) {
  uint64_t words[2] = {~0ull, 0};
  // The second argument is the index of the last bit to test, so -1 tests nothing and holds, 63
  // covers the first word, and 64 also needs bit 0 of the next.
  EXPECT_TRUE(Corvanta::Util::BitArray::AllSet(words, -1));
  EXPECT_TRUE(Corvanta::Util::BitArray::AllSet(words, 63));
  EXPECT_FALSE(Corvanta::Util::BitArray::AllSet(words, 64));
  words[1] = 1;
  EXPECT_TRUE(Corvanta::Util::BitArray::AllSet(words, 64));
  EXPECT_FALSE(Corvanta::Util::BitArray::AllSet(words, 65));
  uint64_t partial[1] = {0x7F};
  EXPECT_TRUE(Corvanta::Util::BitArray::AllSet(partial, 6));
  EXPECT_FALSE(Corvanta::Util::BitArray::AllSet(partial, 7));
}

TEST(Util, CallbackInvoke) {
  Corvanta::Util::Callback holder{[](uintptr_t v) -> uintptr_t { return v * 2; }, uintptr_t(21)};
  EXPECT_EQ(Corvanta::Util::Callback::Invoke(holder), 42u);
}
