/*
 * Checks how errno becomes the network layer's own result code for connect, send and receive, one
 * table row for each pair of operation and error.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "Corvanta/Net.h"

namespace Corvanta {
namespace {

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
    // TranslateError takes no error argument but reads errno, so errno is set directly before the
    // call.
    errno = c.error;
    EXPECT_EQ(Net::TranslateError(c.operation), c.expected) << c.operation << " " << c.error;
  }
  EXPECT_TRUE(Net::Shutdown());
}

}  // namespace
}  // namespace Corvanta
