// Shared internals of the transports: the block checker of the chunked layout, the sink that
// writes one part's bytes straight into the caller's buffer, and the callback of one request.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Corvanta/Crypto.h"
#include "Corvanta/Lock.h"
#include "Corvanta/Network/Transport.h"

namespace Corvanta::Streaming::Transport::Internal {

// Checks a stream of blocks ([32 hex MD5][min(B, rest) data bytes] ...) as it arrives; hands each
// data byte range on with its data index. The stream's length is known in advance.
class BlockVerifier {
 public:
  // Receives data bytes [index, index + n), before their block is checked.
  using Output = void (*)(void* context, int64_t index, const uint8_t* bytes, size_t n);
  BlockVerifier(int32_t blockSize, int64_t streamBytes, Output output, void* context);
  // False once a block has failed its check; nothing more is taken then.
  bool Feed(const uint8_t* bytes, size_t n);
  // Every byte of the stream came and every block matched.
  bool Complete() const { return !failed_ && left_ == 0 && headerFill_ == 0 && inHeader_ && fed_; }
  bool Failed() const { return failed_; }

 private:
  bool EndBlock();
  int64_t blockSize_;
  int64_t left_;            // stream bytes still to come
  Output output_;
  void* context_;
  bool inHeader_ = true;
  bool failed_ = false;
  bool fed_ = false;
  int32_t headerFill_ = 0;
  char header_[33] = {};
  int64_t blockLeft_ = 0;
  int64_t dataIndex_ = 0;
  Crypto::Md5Context md5_{};
};

// One part's body into the caller's buffer: data bytes [skip, skip + length) of the part land at
// destination, and nowhere else.
class PartSink {
 public:
  PartSink(const PartRange& part, const ChunkLayout* layout, uint8_t* destination);
  // False when a block failed its check.
  bool Take(const uint8_t* bytes, size_t n);
  bool ChecksumFailed() const { return verifier_.Failed(); }

 private:
  static void Place(void* self, int64_t index, const uint8_t* bytes, size_t n);
  const PartRange& part_;
  bool chunked_;
  uint8_t* destination_;
  int64_t received_ = 0;  // plain files: the data index of the next byte
  BlockVerifier verifier_;
};

// The callback of one part request: takes at most the range's length and stops the transfer
// after it ("over-range", which counts as success), or when a block fails its check.
class TransportHttpCallback : public URL::DownloadCallback {
 public:
  explicit TransportHttpCallback(PartSink* sink);

  bool WantsBody() override { return true; }
  void OnStatusCode(int32_t code) override { httpStatus_ = code; }
  uint32_t GetTimeoutMs() override { return timeoutMs_; }
  URL::ByteRange GetRange() override { return {first_, last_}; }
  bool IsCancelled() override { return overRange_ || sink_->ChecksumFailed(); }
  bool IsSynchronous() override { return TransportSettings().synchronous; }
  void Wait() override;
  URL::Cookie GetCookie() override;
  bool OnData(const void* bytes, int32_t length) override;
  void OnComplete(int32_t status) override;

  virtual void SetRange(int64_t first, int64_t last);
  virtual void SetCookie(const char* name, const char* value);
  virtual void SetTimeout(uint32_t ms) { timeoutMs_ = ms; }

  // The completion; no time limit (the request's idle time-out bounds it).
  void WaitForCompletion();
  bool Succeeded() const { return succeeded_; }
  int32_t CompletionStatus() const { return status_; }
  int32_t HttpStatus() const { return httpStatus_; }
  int64_t BytesReceived() const { return bytesReceived_; }
  bool ChecksumFailed() const { return sink_->ChecksumFailed(); }

 private:
  PartSink* sink_;
  Text::String cookieName_;
  Text::String cookieValue_;
  int64_t bytesReceived_ = 0;  // on the download thread until the completion
  int64_t first_ = -1;
  int64_t last_ = -1;
  uint32_t timeoutMs_;
  Lock::Event completed_;
  bool overRange_ = false;
  int32_t status_ = 0;
  bool succeeded_ = false;
  int32_t httpStatus_ = 0;
};

}  // namespace Corvanta::Streaming::Transport::Internal
