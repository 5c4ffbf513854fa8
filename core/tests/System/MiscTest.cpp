#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Corvanta/System.h"
#include "System/SystemTestSupport.h"

namespace Corvanta {
namespace {

TEST(CopyPathUniformSeparators, FirstSeparatorDecides) {
  struct {
    const char* source;
    int32_t capacity;
    const char* expected;
  } cases[] = {
      {"a/b\\c\\d", 64, "a/b/c/d"}, {"c:\\x/y", 64, "c:\\x\\y"}, {"plain", 64, "plain"},
      {"abcdef", 4, "abc"},         {"abc", 1, ""},             {nullptr, 8, ""},
      {"\\a/b", 64, "\\a\\b"},
  };
  for (const auto& c : cases) {
    char out[64];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(String::CopyPathUniformSeparators(c.source, out, c.capacity), out);
    EXPECT_STREQ(out, c.expected) << (c.source ? c.source : "(null)");
  }
  char out[4];
  EXPECT_EQ(String::CopyPathUniformSeparators("x", nullptr, 4), nullptr);
  EXPECT_EQ(String::CopyPathUniformSeparators("x", out, 0), nullptr);
}

TEST(NetTranslateError, MapsOnlyTheExpectedPairs) {
  struct {
    uint32_t operation;
    int error;
    int32_t expected;
  } cases[] = {
      {Net::kOperationConnect, EAGAIN, EAGAIN},       {Net::kOperationSend, EINPROGRESS, EINPROGRESS},
      {Net::kOperationSend, EAGAIN, 9001},            {Net::kOperationReceive, EWOULDBLOCK, 9001},
      {Net::kOperationConnect, EINPROGRESS, 9000},    {Net::kOperationSend, 0, 0},
      {Net::kOperationReceive, ECONNRESET, ECONNRESET},
  };
  for (const auto& c : cases) {
    errno = c.error;
    EXPECT_EQ(Net::TranslateError(c.operation), c.expected) << c.operation << " " << c.error;
  }
  EXPECT_TRUE(Net::Shutdown());
}

TEST(SystemVersion, KernelReleaseUnlessOverridden) {
  int32_t major = -1, minor = -1, patch = -1;
  {
    SystemTest::EnvGuard none("CORVANTA_OS_VERSION", nullptr);
    ASSERT_TRUE(System::GetSystemVersion(&major, &minor, &patch));
    EXPECT_GE(major, 2);  // a Linux kernel
    EXPECT_GE(minor, 0);
  }
  {
    SystemTest::EnvGuard version("CORVANTA_OS_VERSION", "10.4.11");
    ASSERT_TRUE(System::GetSystemVersion(&major, &minor, &patch));
    EXPECT_EQ(major, 10);
    EXPECT_EQ(minor, 4);
    EXPECT_EQ(patch, 11);
    System::SetSystemVersionOverride(6, 1, 0);  // the setter wins over the variable
    ASSERT_TRUE(System::GetSystemVersion(&major, &minor, &patch));
    EXPECT_EQ(major * 10000 + minor * 100 + patch, 60100);
    System::SetSystemVersionOverride(-1, -1, -1);
  }
  SystemTest::EnvGuard broken("CORVANTA_OS_VERSION", "unknown");
  EXPECT_FALSE(System::GetSystemVersion(&major, &minor, &patch));
  // Without a version the launch route is not available.
  System::LookupOpenApplication();
  EXPECT_FALSE(System::OpenApplicationAvailable());
  unsetenv("CORVANTA_OS_VERSION");
  System::LookupOpenApplication();
  EXPECT_TRUE(System::OpenApplicationAvailable());
}

}  // namespace
}  // namespace Corvanta
