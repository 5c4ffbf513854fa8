/*
 * Checks the error records that each thread keeps as a chain, newest first, together with the
 * last-error code stored apart from them. Reports go in through Report, Fail or PushRecord, and
 * the tests read back the links, the full text of a record and the formatted history. Limits are
 * tested from both sides: the chain holds 16 records and the history 4095 characters, while a
 * record's own text stays whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Error.h"

namespace E = Corvanta::Error;

namespace {
// Each test runs on a thread of its own so that it starts with an empty chain.
template <class F>
void OnFreshThread(F body) {
  // Joining at once keeps the tests sequential. A failed ASSERT inside the body leaves only the
  // body, since it returns from the function that contains it.
  std::thread(body).join();
}

size_t ChainLength(const E::Record* r) {
  size_t n = 0;
  for (; r; r = r->next) ++n;
  return n;
}
}  // namespace

TEST(ErrorRecords, FirstRecordOnAThread) {
  OnFreshThread([] {
    EXPECT_EQ(E::GetRecords(), nullptr);
    EXPECT_EQ(E::GetLastError(), 0u);
    E::Report(2, "File not found", E::kCategoryFile);
    E::Record* r = E::GetRecords();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->index, 0);
    EXPECT_STREQ(r->formatted, "[0] err=2 text=File not found\n");
    EXPECT_EQ(r->next, nullptr);
    EXPECT_EQ(E::GetLastError(), 0u);  // Report leaves the last error alone
  });
}

TEST(ErrorRecords, ChainKeepsTheNewestSixteen) {
  OnFreshThread([] {
    E::Report(1, "first", 1);
    E::Record* newest = E::GetRecords();
    for (int i = 1; i < 20; ++i) E::Report(uint32_t(i), ("message " + std::to_string(i)).c_str(), 1);
    // A pointer to the head therefore stays usable across reports, but what it shows changes: it
    // now describes report 19, not "first".
    EXPECT_EQ(E::GetRecords(), newest);  // the newest record keeps its address
    EXPECT_EQ(ChainLength(newest), 16u);
    EXPECT_EQ(newest->index, 19);
    const E::Record* oldest = newest;
    while (oldest->next) oldest = oldest->next;
    // Indexes 0 to 19 were given out and 16 records remain, so 4 to 19 are left. The history still
    // has the lines of the dropped ones.
    EXPECT_EQ(oldest->index, 4);
    std::string history = newest->formatted;
    EXPECT_EQ(history.rfind("[19] err=19 text=message 19\n", 0), 0u);
    EXPECT_NE(history.find("[0] err=1 text=first\n"), std::string::npos);  // all 20 lines
  });
}

TEST(ErrorRecords, LongTextsAreCutInTheHistoryOnly) {
  OnFreshThread([] {
    std::string big(5000, 'z');
    E::Report(7, big.c_str(), 1);
    E::Record* r = E::GetRecords();
    EXPECT_LE(std::string(r->formatted).size(), 4095u);
    EXPECT_EQ(std::string(r->text), big);
    // Repeated long reports must not push the history past its limit either.
    for (int i = 0; i < 5; ++i) E::Report(8, big.c_str(), 1);
    EXPECT_LE(std::string(E::GetRecords()->formatted).size(), 4095u);
  });
}

TEST(ErrorRecords, CollectCopiesSurviveLaterReports) {
  OnFreshThread([] {
    E::Report(11, "disk full", E::kCategoryPartialFile);
    E::Report(3, "lock", E::kCategoryLockFile);
    // A code of 0 is recorded like any other, so this report must appear in the collected list.
    E::Report(0, "write failed", E::kCategoryPartialFile);
    std::vector<E::RecordCopy> list;
    // A category without a match and a null chain both give false.
    EXPECT_FALSE(E::CollectRecords(E::GetRecords(), 99, &list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(E::CollectRecords(nullptr, 22, &list));
    ASSERT_TRUE(E::CollectRecords(E::GetRecords(), E::kCategoryPartialFile, &list));
    ASSERT_EQ(list.size(), 2u);
    // Thirty reports push all three originals out of the chain, so the checks below pass only if
    // the copies hold their own text.
    for (int i = 0; i < 30; ++i) E::Report(1, "later", 1);  // moves and frees the old records
    EXPECT_EQ(list[0].text, "write failed");
    EXPECT_EQ(list[1].text, "disk full");
    EXPECT_EQ(list[1].code, 11u);
  });
}

TEST(ErrorRecords, DisabledRecordsChangeNothing) {
  OnFreshThread([] {
    E::Report(5, "before", 1);
    E::Record* chain = E::GetRecords();
    E::SetRecordsEnabled(0);
    E::Report(6, "while disabled", 1);
    E::SetRecordsEnabled(1);
    // The head keeps its address even when a report is added, so this check alone would miss one;
    // the index and the missing next record settle it.
    EXPECT_EQ(E::GetRecords(), chain);
    EXPECT_EQ(chain->index, 0);
    EXPECT_EQ(chain->next, nullptr);
  });
}

TEST(ErrorRecords, FailStoresCodeAndReports) {
  OnFreshThread([] {
    E::SetLastError(42);
    // Report adds a record without touching the stored code, whereas Fail below does both and
    // returns false.
    E::Report(2, "reported only", 1);
    EXPECT_EQ(E::GetLastError(), 42u);
    EXPECT_FALSE(E::Fail(4, E::kCategoryFile, "open of %s failed", "a.txt"));
    EXPECT_EQ(E::GetLastError(), 4u);
    EXPECT_STREQ(E::GetRecords()->text, "open of a.txt failed");
    const char* wide = "read %I64d";  // as formats from data have it; a literal would warn
    // The value 2 to the power of 40 has only zeros in its low 32 bits, so a conversion cut to 32
    // bits would print 0. Error number 13 is then read back as 113 from GetLastError and as 13
    // from GetSystemError.
    EXPECT_FALSE(E::FailErrno(13, E::kCategoryFile, wide, int64_t(1) << 40));
    EXPECT_EQ(E::GetLastError(), 113u);
    EXPECT_EQ(E::GetSystemError(), 13);
    EXPECT_STREQ(E::GetRecords()->text, "read 1099511627776");
  });
}

TEST(ErrorRecords, SetRecordChainReplacesAndFrees) {
  OnFreshThread([] {
    E::Report(1, "a", 1);
    // A null chain starts a new one that belongs to the caller until SetRecordChain hands it to
    // the thread.
    E::Record* own = E::PushRecord(nullptr, 9, "detached", 4);
    ASSERT_NE(own, nullptr);
    E::SetRecordChain(own);  // frees the thread's old chain
    EXPECT_EQ(E::GetRecords(), own);
    EXPECT_STREQ(E::GetRecords()->text, "detached");
    // Freeing the old chain without comparing it first would destroy the very chain being
    // installed.
    E::SetRecordChain(own);  // same chain: nothing is freed
    EXPECT_STREQ(E::GetRecords()->text, "detached");
  });
}

TEST(ErrorRecords, HistoryIsNewestFirstAndCutAt4095) {
  OnFreshThread([] {
    for (int i = 0; i < 3; ++i) E::Report(uint32_t(100 + i), ("step " + std::to_string(i)).c_str(), 1);
    EXPECT_STREQ(E::GetRecords()->formatted, "[2] err=102 text=step 2\n[1] err=101 text=step 1\n[0] err=100 text=step 0\n");
    // A long message fills the history to exactly 4095 characters, cutting the older lines.
    std::string big(4050, 'm');
    E::Report(7, big.c_str(), 1);
    std::string formatted = E::GetRecords()->formatted;
    // The new line takes 15 + 4050 + 1 = 4066 characters. The remaining 29 hold the 24 of the
    // "step 2" line and the first 5 of the next.
    EXPECT_EQ(formatted.size(), 4095u);
    EXPECT_EQ(formatted.rfind("[3] err=7 text=" + big + "\n[2] err=102", 0), 0u);
    EXPECT_EQ(std::string(E::GetRecords()->text), big);
    // The next record starts with its own line whole and keeps as much history as fits.
    E::Report(8, "short", 1);
    formatted = E::GetRecords()->formatted;
    // The new line takes 21 characters and leaves 4074, enough for the whole 4066-character line
    // and 8 more.
    EXPECT_EQ(formatted.size(), 4095u);
    EXPECT_EQ(formatted.rfind("[4] err=8 text=short\n[3] err=7 text=mmm", 0), 0u);
  });
}

TEST(ErrorRecords, PushRecordBuildsDetachedChains) {
  OnFreshThread([] {
    E::Record* chain = E::PushRecord(nullptr, 1, nullptr, 4);
    ASSERT_NE(chain, nullptr);
    EXPECT_STREQ(chain->text, "");
    EXPECT_STREQ(chain->formatted, "[0] err=1 text=\n");
    // Each push returns the same head. Record i + 1 gets category 4 when i is odd, so the even
    // indexes carry it.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(E::PushRecord(chain, uint32_t(i), "x", i % 2 ? 4 : 1), chain);
    EXPECT_EQ(chain->index, 40);
    EXPECT_EQ(ChainLength(chain), 16u);
    std::vector<E::RecordCopy> list;
    EXPECT_FALSE(E::CollectRecords(chain, 4, nullptr));
    ASSERT_TRUE(E::CollectRecords(chain, 4, &list));
    // Indexes 25 to 40 remain, and the even ones from 26 to 40 make eight.
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.front().index, 40);  // newest first
    EXPECT_EQ(list.back().index, 26);
    E::SetRecordsEnabled(0);
    // The null result does not mean that the chain is gone: the caller still owns it, so
    // overwriting the only pointer with this result would lose it.
    EXPECT_EQ(E::PushRecord(chain, 9, "off", 1), nullptr);
    E::SetRecordsEnabled(1);
    EXPECT_EQ(ChainLength(chain), 16u);
    EXPECT_EQ(E::GetRecords(), nullptr);  // none of this touched the thread's own chain
    E::FreeRecords(chain);
    E::FreeRecords(nullptr);
  });
}

TEST(ErrorRecords, EachThreadHasItsOwnChain) {
  E::Record* mainChain = E::GetRecords();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // Thread t reports t + 1 times, so its newest index is t; records shared between threads
      // would give higher indexes.
      for (int i = 0; i <= t; ++i) E::Report(uint32_t(t), "worker", 1);
      EXPECT_EQ(E::GetRecords()->index, t);
      EXPECT_EQ(E::GetRecords()->code, uint32_t(t));
    });  // each chain is freed with its thread (ASan reports a leak otherwise)
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(E::GetRecords(), mainChain);
}
