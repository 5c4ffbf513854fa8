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
    EXPECT_EQ(E::GetRecords(), newest);  // the newest record keeps its address
    EXPECT_EQ(ChainLength(newest), 16u);
    EXPECT_EQ(newest->index, 19);
    const E::Record* oldest = newest;
    while (oldest->next) oldest = oldest->next;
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
    for (int i = 0; i < 5; ++i) E::Report(8, big.c_str(), 1);
    EXPECT_LE(std::string(E::GetRecords()->formatted).size(), 4095u);
  });
}

TEST(ErrorRecords, CollectCopiesSurviveLaterReports) {
  OnFreshThread([] {
    E::Report(11, "disk full", E::kCategoryPartialFile);
    E::Report(3, "lock", E::kCategoryLockFile);
    E::Report(0, "write failed", E::kCategoryPartialFile);
    std::vector<E::RecordCopy> list;
    EXPECT_FALSE(E::CollectRecords(E::GetRecords(), 99, &list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(E::CollectRecords(nullptr, 22, &list));
    ASSERT_TRUE(E::CollectRecords(E::GetRecords(), E::kCategoryPartialFile, &list));
    ASSERT_EQ(list.size(), 2u);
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
    EXPECT_EQ(E::GetRecords(), chain);
    EXPECT_EQ(chain->index, 0);
    EXPECT_EQ(chain->next, nullptr);
  });
}

TEST(ErrorRecords, FailStoresCodeAndReports) {
  OnFreshThread([] {
    E::SetLastError(42);
    E::Report(2, "reported only", 1);
    EXPECT_EQ(E::GetLastError(), 42u);
    EXPECT_FALSE(E::Fail(4, E::kCategoryFile, "open of %s failed", "a.txt"));
    EXPECT_EQ(E::GetLastError(), 4u);
    EXPECT_STREQ(E::GetRecords()->text, "open of a.txt failed");
    EXPECT_FALSE(E::FailErrno(13, E::kCategoryFile, "read %I64d", int64_t(1) << 40));
    EXPECT_EQ(E::GetLastError(), 113u);
    EXPECT_EQ(E::GetSystemError(), 13);
    EXPECT_STREQ(E::GetRecords()->text, "read 1099511627776");
  });
}

TEST(ErrorRecords, SetRecordChainReplacesAndFrees) {
  OnFreshThread([] {
    E::Report(1, "a", 1);
    E::Record* own = E::PushRecord(nullptr, 9, "detached", 4);
    ASSERT_NE(own, nullptr);
    E::SetRecordChain(own);  // frees the thread's old chain
    EXPECT_EQ(E::GetRecords(), own);
    EXPECT_STREQ(E::GetRecords()->text, "detached");
    E::SetRecordChain(own);  // same chain: nothing is freed
    EXPECT_STREQ(E::GetRecords()->text, "detached");
  });
}
