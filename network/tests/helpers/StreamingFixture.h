// Streaming over a loopback server for the tests: a temporary streaming root, a test server that
// serves the streamed files plain and in parts, a manifest naming them, and streaming switched on
// and off around each test.
#pragma once
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Network/Manifests.h"
#include "Corvanta/Network/Streaming.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/TempDir.h"
#include "ServerList/ServerListTesting.h"
#include "Storage/StorageTesting.h"
#include "Transport/TransportTesting.h"

namespace Corvanta::Streaming::Test {

// Every entry of "Logs/Streaming.log" while a test runs.
inline std::mutex& LogMutex() {
  // A local static of an inline function: one mutex for all the test sources that include this
  // header, made on first use.
  static std::mutex mutex;
  return mutex;
}
inline std::vector<std::string>& LogEntries() {
  static std::vector<std::string> entries;
  return entries;
}
inline void TapLog(const char* entry) {
  std::lock_guard<std::mutex> hold(LogMutex());
  LogEntries().push_back(entry);
}
inline size_t LogCount(const std::string& text) {
  std::lock_guard<std::mutex> hold(LogMutex());
  size_t n = 0;
  // Adds one per entry that contains the text, however often it occurs there; an empty text counts
  // every entry.
  for (const std::string& e : LogEntries()) n += e.find(text) != std::string::npos;
  return n;
}

// Priorities 99, 98 ...: servers are asked in the order they were added.
inline int32_t& Countdown() {
  static int32_t countdown = 99;
  return countdown;
}
// Gives 99, 98 and so on down to 1, then 0 from the hundredth call on, where the order of adding
// no longer shows.
inline int32_t NextPriority() { return Countdown() > 0 ? Countdown()-- : 0; }
// Installed as the storage sleeper, it returns at once, so the waits handed to it cost a test no
// time.
inline void NoWait(uint32_t) {}

// A test calls Start with its files and then reads them through streaming. The hooks set here are
// process-wide, so two such tests cannot run at the same time in one process.
class StreamingFixture : public ::testing::Test {
 protected:
  // One spec feeds both the server and the manifest, which keeps the size announced equal to the
  // bytes served.
  struct FileSpec {
    std::string name;            // served as /files/<name>, streamed at <root>/files/<name>
    std::string data;
    bool chunked = false;        // the chunked layout, B 1000, P 40000
    int32_t fileVersion = 1;
  };

  void SetUp() override {
    Network::Test::KeepToLoopback();
    System::SetBundleParentOverride(temp.c_str());
    {
      std::lock_guard<std::mutex> hold(LogMutex());
      // The entries outlive a test, so those of the one before would otherwise count in LogCount.
      LogEntries().clear();
    }
    Transport::Testing::SetStreamingLogTap(TapLog);
    // Starts each test at the top again; otherwise earlier tests would use up the priorities.
    Countdown() = 99;
    URL::Testing::SetPrioritySource(NextPriority);
    Storage::Testing::SetSleeper(NoWait);
    root = temp.MakeFolder("root");
    ASSERT_EQ(::chmod(root.c_str(), 0700), 0);
    ASSERT_TRUE(server.Start());
  }
  void TearDown() override {
    // Streaming ends first, while the log tap, the sleeper and the priority source it may call are
    // still in place.
    StreamingShutdown();
    server.ReleaseStalls();
    Storage::Testing::SetSleeper(nullptr);
    URL::Testing::SetPrioritySource(nullptr);
    Transport::Testing::SetStreamingLogTap(nullptr);
    System::SetBundleParentOverride("");
  }

  void Serve(Network::Test::TestServer& on, const FileSpec& file) {
    on.ServeBlob("/files/" + file.name, file.data);
    // A chunked file is served whole as well as in parts: 100000 bytes also become parts 0, 1 and
    // 2 with 40000, 40000 and 20000 data bytes.
    if (file.chunked) on.ServeParts("/files/" + file.name, file.data, kBlock, kPart);
  }
  static std::string FileItemText(const FileSpec& file) {
    std::string text = "file=" + file.name + "\r\n\tname=" + file.name + "\r\n\tpath=files\r\n\tsize=" +
                       std::to_string(file.data.size()) + "\r\n\tfileversion=" + std::to_string(file.fileVersion) + "\r\n";
    if (file.chunked) text += "\tblocksize=" + std::to_string(kBlock) + "\r\n\tpartsize=" + std::to_string(kPart) + "\r\n";
    return text;
  }
  static std::string ServerItemText(const std::string& name, const std::string& url, const std::string& extra = "") {
    // The slash is added here, so url comes without one; extra must be whole lines, each with its
    // leading tab and line end, as Start passes for maxretry.
    return "server=" + name + "\r\n\tlocation=" + url + "/\r\n" + extra;
  }
  // Serves the files on the server and switches streaming on with a manifest of them and the
  // servers given (by default this fixture's server).
  ::testing::AssertionResult Start(const std::vector<FileSpec>& files, std::string servers = "",
                                   const std::string& more = "") {
    if (servers.empty()) servers = ServerItemText("main", server.Url(), "\tmaxretry=3\r\n");
    std::string text = servers + more;
    for (const FileSpec& file : files) {
      // Files go on this fixture's server even when servers names others; a test using another
      // server calls Serve for it as well.
      Serve(server, file);
      text += FileItemText(file);
    }
    const std::string manifest = temp.WriteFile("manifest.txt", text);
    std::string error;
    if (!StartStreaming({manifest, root}, &error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
  }
  std::string Streamed(const std::string& name) const { return root + "/files/" + name; }
  size_t Requests(const std::string& name) const {
    size_t n = server.RequestCount("/files/" + name);
    // Adds the requests for parts 0 to 63, which covers files of up to 64 x 40000 = 2560000 data
    // bytes.
    for (int part = 0; part < 64; ++part) n += server.RequestCount("/files/" + name + "." + std::to_string(part));
    return n;
  }
  static bool ReadAll(File::Handle* handle, uint64_t offset, uint64_t size, std::string* out) {
    // A nonzero filler, so bytes that a read counted but did not write do not pass for zeros.
    out->assign(size_t(size), '\xA5');
    for (uint64_t done = 0; done < size;) {
      uint32_t count = uint32_t(std::min<uint64_t>(size - done, 1u << 20));
      // count carries the wanted size in and the size read out. A read of 0 bytes before the end
      // is a failure, since the loop would otherwise never finish.
      if (!File::ReadAt(handle, out->data() + done, int64_t(offset + done), &count) || count == 0) return false;
      done += count;
    }
    return true;
  }

  static constexpr int32_t kBlock = 1000;
  static constexpr int32_t kPart = 40000;
  ::Corvanta::Test::TempDir temp;
  std::string root;
  // Declared after temp, so it is destroyed, and with it stopped, before the temporary folder's
  // object.
  Network::Test::TestServer server;
};

}  // namespace Corvanta::Streaming::Test
