/*
 * Pins down the sharing rules of two text handles, along with a few small utilities. Copies of a
 * String share one allocated block until one of them is written, and an empty String has no block
 * at all. A RefString either holds a counted share of a block or merely borrows characters that
 * someone else keeps alive. Tests that count blocks install an observer first and keep their
 * strings in an inner scope, so that every string is gone before the live count is compared with
 * zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Memory.h"
#include "Corvanta/RefString.h"
#include "Corvanta/Test/MemoryTesting.h"
#include "Corvanta/Text.h"
#include "Corvanta/Util.h"

namespace {
using Corvanta::Text::String;

// Counts every block that passes through the core allocator while the test runs.
struct CountingObserver : Corvanta::Memory::Testing::AllocationObserver {
  std::atomic<int> allocs{0}, frees{0};
  void OnAlloc(void*, size_t) override { ++allocs; }
  void OnFree(void*) override { ++frees; }
  // Construction registers the observer and destruction withdraws it, so it must be declared
  // before the strings it counts and outlive them.
  CountingObserver() { Corvanta::Memory::Testing::SetObserver(this); }
  ~CountingObserver() override { Corvanta::Memory::Testing::SetObserver(nullptr); }
  int Live() const { return allocs - frees; }
};
}  // namespace

TEST(StringType, CopyOnWriteThroughTheCoreAllocator) {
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
    // One block holds "hello" for a, the other the longer text for b.
    EXPECT_EQ(counter.Live(), 2);

    String c = b;
    c.SetChar(0, 'J');
    EXPECT_EQ(b, "hello world");
    EXPECT_EQ(c, "Jello world");

    String self("ab");
    // The source lies in the block being appended to, so growing must not release or overwrite
    // those characters before they are copied.
    self.Append(self.view());  // appending its own characters
    EXPECT_EQ(self, "abab");
    // The old block of a has to be released as it takes over the text of c; a leak would show in
    // the final live count.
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
        String copy = shared;
        String changed = copy;
        // This append must split off a private block; writing in place would alter the text under
        // the other threads.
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
    // Equal addresses prove that the characters are shared, not merely equal; CopyFrom below must
    // give a different address.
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
  // Handles that compare equal must hash alike, or a hash table would miss them. "Key" and "KEY"
  // are equal only without regard to case, so only this hash has to agree.
  EXPECT_EQ(Corvanta::Util::RefStringHashNoCase()(owned), Corvanta::Util::RefStringHashNoCase()(borrowed));
  EXPECT_NE(Corvanta::Util::RefStringHash()(owned), Corvanta::Util::RefStringHash()(borrowed));
  // By byte values "abc" would sort after "ABD", as 'a' is 97 and 'A' is 65; folding case leaves c
  // against D to decide.
  EXPECT_TRUE(Corvanta::Util::RefStringLessNoCase()(RefString::Borrow("abc"), RefString::Borrow("ABD")));
}

TEST(Util, BitArrayAllSet) {
  uint64_t words[2] = {~0ull, 0};
  // The second argument is the index of the last bit to look at, so -1 is an empty range and holds
  // trivially. Index 63 stays within the first word, while 64 also needs the lowest bit of the
  // second.
  EXPECT_TRUE(Corvanta::Util::BitArray::AllSet(words, -1));
  EXPECT_TRUE(Corvanta::Util::BitArray::AllSet(words, 63));
  EXPECT_FALSE(Corvanta::Util::BitArray::AllSet(words, 64));
  words[1] = 1;
  EXPECT_TRUE(Corvanta::Util::BitArray::AllSet(words, 64));
  EXPECT_FALSE(Corvanta::Util::BitArray::AllSet(words, 65));
  uint64_t partial[1] = {0x7F};
  // 0x7F sets bits 0 to 6, so index 6 passes and 7 fails.
  EXPECT_TRUE(Corvanta::Util::BitArray::AllSet(partial, 6));
  EXPECT_FALSE(Corvanta::Util::BitArray::AllSet(partial, 7));
}

TEST(Util, CallbackInvoke) {
  Corvanta::Util::Callback holder{[](uintptr_t v) -> uintptr_t { return v * 2; }, uintptr_t(21)};
  EXPECT_EQ(Corvanta::Util::Callback::Invoke(holder), 42u);
}

TEST(StringType, TheEmptyStringNeverAllocates) {
  CountingObserver counter;
  {
    String a, b(""), c(nullptr), d{std::string_view()}, e("abc", 0);
    String f = a;
    f = b;
    f = "";
    f += "";
    // A null source adds nothing, whatever length is given with it.
    f.Append(nullptr, 4);
    f.Resize(0);
    String moved(std::move(f));
    for (const String* s : {&a, &b, &c, &d, &e, &moved}) {
      EXPECT_FALSE(s->OwnsStorage());
      EXPECT_STREQ(s->c_str(), "");
      EXPECT_EQ(s->length(), 0u);
    }
    EXPECT_EQ(counter.allocs, 0);

    String full("text");
    full.Clear();  // gives its block back
    EXPECT_FALSE(full.OwnsStorage());
    full = "more";
    full.Resize(0);
    EXPECT_FALSE(full.OwnsStorage());
  }
  // The two blocks are those of "text" and "more"; everything before them got by without one.
  EXPECT_EQ(counter.allocs, 2);
  EXPECT_EQ(counter.Live(), 0);
}

TEST(StringType, CopiesShareUntilWritten) {
  CountingObserver counter;
  {
    String original("shared text");
    // Ten more handles cost no further block. The vector's own storage does not pass through the
    // observed allocator, so the count below stays at 1.
    std::vector<String> copies(10, original);
    String assigned;
    assigned = copies[3];
    EXPECT_EQ(counter.allocs, 1);
    for (const String& copy : copies) EXPECT_TRUE(copy.SharesStorageWith(original));
    EXPECT_TRUE(assigned.SharesStorageWith(original));

    // Asking for writable characters is enough to split the storage, because the string cannot see
    // whether the pointer is written through later.
    char* data = assigned.MutableData();  // a private copy before any write
    data[0] = 'S';
    EXPECT_EQ(counter.allocs, 2);
    EXPECT_EQ(assigned, "Shared text");
    EXPECT_EQ(original, "shared text");
    assigned.Resize(6);
    EXPECT_EQ(assigned, "Shared");
    assigned.Resize(8, '!');
    EXPECT_EQ(assigned, "Shared!!");
    // The text has 11 characters, so index 99 is rejected before the storage is made private.
    copies[0].SetChar(99, 'x');  // out of range: nothing, and no copy
    EXPECT_TRUE(copies[0].SharesStorageWith(original));
    String& same = copies[1];
    copies[1] = same;  // self-assignment keeps the text and its share
    EXPECT_EQ(copies[1], "shared text");
    EXPECT_TRUE(copies[1].SharesStorageWith(original));
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(StringType, ShorteningASharedStringCopiesOnlyWhatIsKept) {
  // The private block is sized for the new length: copying the old length into it overran it.
  for (size_t kept : {size_t(1), size_t(7), size_t(3999)}) {
    SCOPED_TRACE(kept);
    String original(std::string(4000, 'o'));
    String shortened = original;
    shortened.Resize(kept);
    EXPECT_EQ(shortened.str(), std::string(kept, 'o'));
    EXPECT_EQ(original.str(), std::string(4000, 'o'));
    // Growing again must fill from the kept length on; old characters showing through would appear
    // as 'o' in place of '!'.
    shortened.Resize(kept + 2, '!');
    EXPECT_EQ(shortened.str(), std::string(kept, 'o') + "!!");
  }
}

TEST(StringType, AppendingGrowsGeometrically) {
  CountingObserver counter;
  {
    String text;
    for (int i = 0; i < 4000; ++i) text += char('a' + i % 26);
    EXPECT_EQ(text.length(), 4000u);
    EXPECT_EQ(text[3999], char('a' + 3999 % 26));
    // Doubling from one byte passes 4000 after twelve steps, so the limit of 40 leaves room for
    // slower growth but not for growth by a fixed small amount.
    EXPECT_LT(counter.allocs, 40);  // a copy per append would be 4000
    String tail = text;
    // The pointer leads into the block that tail still shares with text. Splitting must copy from
    // it correctly, so the last ten characters appear twice in tail and text stays at 4000.
    tail.Append(tail.c_str() + 3990, 10);  // its own characters, while shared
    std::string last(text.view().substr(3990));
    EXPECT_EQ(tail.view().substr(3990), last + last);
    EXPECT_EQ(text.length(), 4000u);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(RefString, BlocksLiveAsLongAsAHandleSharesThem) {
  using Corvanta::Util::RefString;
  RefString a("first");
  RefString b("second");
  RefString c = a;
  EXPECT_EQ(a.UseCount(), 2u);
  c = b;  // releases its share of "first"
  EXPECT_EQ(a.UseCount(), 1u);
  EXPECT_EQ(b.UseCount(), 2u);
  RefString& same = c;
  c = same;  // self-assignment keeps the block
  EXPECT_EQ(b.UseCount(), 2u);
  EXPECT_STREQ(c.c_str(), "second");

  char characters[] = "borrowed";
  RefString borrowed = RefString::Borrow(characters);
  EXPECT_EQ(borrowed.c_str(), characters);
  // A borrowing handle has no block, hence a count of 0. The array must outlive every handle that
  // points at it.
  EXPECT_EQ(borrowed.UseCount(), 0u);
  c = borrowed;  // drops the share of "second", borrows
  EXPECT_EQ(b.UseCount(), 1u);
  EXPECT_EQ(c.c_str(), characters);
  // BorrowFrom takes no share, as the unchanged count of a shows, so a has to outlive the view.
  RefString view = RefString::BorrowFrom(a);
  EXPECT_EQ(view.c_str(), a.c_str());
  EXPECT_FALSE(view.IsOwning());
  EXPECT_EQ(a.UseCount(), 1u);
  RefString owned = RefString::CopyFrom(borrowed);  // an owning copy of borrowed characters
  EXPECT_TRUE(owned.IsOwning());
  // Changing the array tells the two kinds apart: the owning copy keeps the old text, while c
  // still points at the array and sees the new letter.
  characters[0] = 'B';
  EXPECT_STREQ(owned.c_str(), "borrowed");
  EXPECT_STREQ(c.c_str(), "Borrowed");
  {
    RefString last("short-lived");
    RefString keep = last;
    RefString other = keep;
    EXPECT_EQ(last.UseCount(), 3u);
  }  // the three shares go; ASan reports the block if it is not freed
}

// Threads that each take the writable characters of an empty text touch no byte another thread
// touches (a data race here is what the thread sanitizer run reports).
TEST(StringType, EmptyTextsGiveEachThreadItsOwnTerminator) {
  std::vector<std::thread> threads;
  std::atomic<int> nonEmpty{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        String empty;
        char* data = empty.MutableData();
        // Storing the value already there still counts as a write, so a terminator shared by all
        // empty strings would be a data race.
        data[0] = '\0';
        if (data[0] != '\0' || !empty.empty()) ++nonEmpty;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(nonEmpty.load(), 0);
}
