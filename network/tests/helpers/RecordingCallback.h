// A download callback for the tests: answers what the test sets, records every event, and lets the
// test wait (bounded) for the completion.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Network/URL.h"

namespace Corvanta::URL::Test {

// Feeds a download its request settings from public fields and stores what comes back, so a test
// can drive one download and then compare the outcome. The getters read the settings without the
// lock, so a test fills them in before the download starts. The event methods write the results
// under one mutex, and OnComplete wakes WaitDone. A test reads the results once WaitDone has
// returned true, or holds the mutex itself.
class RecordingCallback : public DownloadCallback {
 public:
  // What the callback answers.
  bool synchronous = false;
  bool wantsBody = true;
  const char* method = nullptr;  // null: the base rule
  const char* body = nullptr;
  const char* contentType = nullptr;
  ByteRange range = kNoRange;
  Cookie cookie{nullptr, nullptr};
  const char* authorization = nullptr;
  const char* userAgent = nullptr;  // null: the base default
  bool hasExtraHeaders = false;
  HeaderMap extraHeaders;
  uint32_t timeoutMs = 10000;
  bool refuseData = false;
  int cancelAfterBlocks = -1;  // IsCancelled answers true from that many blocks on

  bool WantsBody() override { return wantsBody; }
  const char* GetMethod() override { return method ? method : DownloadCallback::GetMethod(); }
  const char* GetBody() override { return body; }
  const char* GetContentType() override { return contentType; }
  ByteRange GetRange() override { return range; }
  Cookie GetCookie() override { return cookie; }
  const char* GetAuthorization() override { return authorization; }
  const char* GetUserAgent() override { return userAgent ? userAgent : DownloadCallback::GetUserAgent(); }
  // The map goes out by address, so it must stay unchanged while a download may still read it.
  const HeaderMap* GetExtraHeaders() override { return hasExtraHeaders ? &extraHeaders : nullptr; }
  uint32_t GetTimeoutMs() override { return timeoutMs; }
  bool IsSynchronous() override { return synchronous; }
  bool IsCancelled() override {
    std::lock_guard<std::mutex> hold(mutex);
    // With cancelAfterBlocks 2 this is false until the second OnData has counted its block, then
    // true; 0 cancels from the first question, and a negative value never does.
    return cancelAfterBlocks >= 0 && blocks >= cancelAfterBlocks;
  }

  // What it received.
  void OnStatusCode(int32_t code) override {
    std::lock_guard<std::mutex> hold(mutex);
    statusCodes.push_back(code);
  }
  void OnContentLength(int64_t length) override {
    std::lock_guard<std::mutex> hold(mutex);
    contentLength = length;
  }
  void OnLastModified(const char* value) override {
    std::lock_guard<std::mutex> hold(mutex);
    lastModified = value;
  }
  void OnResponseOK() override {
    std::lock_guard<std::mutex> hold(mutex);
    ++responsesOK;
  }
  bool OnData(const void* bytes, int32_t length) override {
    std::lock_guard<std::mutex> hold(mutex);
    // Counted and stored before the answer, so a refused block still shows in blocks and data.
    ++blocks;
    data.append(static_cast<const char*>(bytes), size_t(length));
    return !refuseData;
  }
  void OnComplete(int32_t s) override {
    std::lock_guard<std::mutex> hold(mutex);
    status = s;
    // A count rather than a flag, so a test can tell a second completion from the first.
    ++completions;
    done.notify_all();
  }

  // True when OnComplete came within the time.
  bool WaitDone(std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    std::unique_lock<std::mutex> hold(mutex);
    // The condition looks at the count, so a completion that came before the wait is not missed
    // and a spurious wake-up does not end it. The count is not reset, so a reused object returns
    // true at once.
    return done.wait_for(hold, limit, [&] { return completions > 0; });
  }

  std::mutex mutex;
  std::condition_variable done;
  std::vector<int32_t> statusCodes;
  std::string data;
  std::string lastModified;
  int64_t contentLength = -1;
  int blocks = 0;
  int responsesOK = 0;
  int completions = 0;
  int32_t status = -100;
};

}  // namespace Corvanta::URL::Test
