#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Corvanta/Network/ServerList.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "Corvanta/Network/Transport.h"
#include "helpers/RecordingCallback.h"

namespace Corvanta::URL {
namespace {
using Network::Test::Fault;
using Network::Test::TestServer;
using Streaming::Transport::ChunkLayout;
using Streaming::Transport::DownloadRateStats;
using Streaming::Transport::TransportRequest;

// Eight threads share one list: ranged downloads, requests whose wrappers are detached while
// the download thread forwards, and rate samples, all at once. Run under TSan too.
TEST(ServerListThreads, EightThreadsShareOneList) {
  const std::string data = Network::Test::GenerateBody(40000, 9);
  const ChunkLayout layout{1000, 4000};
  TestServer a, b;
  for (TestServer* s : {&a, &b}) {
    ASSERT_TRUE(s->Start());
    s->ServeBlob("/f", data);
    s->ServeParts("/f", data, layout.blockSize, layout.partSize);
  }
  // Answers as late as the short time-out below: the senders detach wrappers while the download
  // thread forwards their first events.
  Fault late;
  late.answerDelayMs = 3;
  a.SetFault("/f", late);
  b.SetFault("/f", late);
  Lock::RefPtr<ServerList> list(new ServerList);
  list->AddServer(a.Url().c_str(), "");
  list->AddServer(b.Url().c_str(), "");

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 12; ++i) {
        if ((t + i) % 2) {
          URL::Test::RecordingCallback callback;
          callback.range = {int64_t(t * 100), int64_t(t * 100 + 999)};
          if (DownloadURLFromServerList(list.get(), "/f", &callback, 2) && callback.WaitDone()) {
            std::lock_guard<std::mutex> hold(callback.mutex);
            if (callback.status == kStatusComplete && callback.data != data.substr(size_t(t * 100), 1000)) ++wrong;
          }
        } else {
          TransportRequest request;
          request.layout = &layout;
          request.location = "http://example.invalid/f";
          request.requestPath = "f";
          request.attempts = 3;
          request.servers = list;
          std::string out(3000, '\0');
          int64_t offset = int64_t((t * 4099 + i * 977) % 37000);
          if (Streaming::Transport::DownloadURL(&request, out.data(), int64_t(data.size()), offset, 3000) &&
              out != data.substr(size_t(offset), 3000))
            ++wrong;
        }
        DownloadRateStats::AddBytes(1000);
        (void)DownloadRateStats::GetRate();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Every first server was late for the short time-out: wrappers were detached.
  double timeouts = 0;
  Lock::ScopedLock hold(list->Mutex());
  for (const ServerEntry& e : list->Servers()) timeouts += e.timeouts;
  EXPECT_GT(timeouts, 0);
}

}  // namespace
}  // namespace Corvanta::URL
