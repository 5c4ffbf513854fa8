// A loopback HTTP server for the network tests and benchmarks, with faults set per path.
//
// It serves blobs from memory, files of a folder, and files in the chunked part-file layout
// ("%s.%d" parts whose blocks each carry the 32-hex MD5 of their data), answering single byte
// ranges with 206. It records every request it receives. Every wait inside it is bounded, and
// Stop (or the destructor) ends every transfer in flight. The server's methods may be called from
// any thread while it runs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Corvanta::Network::Test {

// What one path does wrong. Byte counts are of the body sent; offsets are of the resource.
struct Fault {
  int32_t times = -1;              // how many requests it spoils: -1 every one
  int32_t status = 0;              // answer with this status (304, 400, 403, 404, 500 ...)
  std::string redirectTo;          // answer 302 with this Location; its body never belongs to the answer
  bool ignoreRange = false;        // 200 with the whole body, whatever Range asks
  bool contentRangeOffByOne = false;  // Content-Range names the range one byte later
  int64_t declareExtraBytes = 0;   // Content-Length longer than the body sent, then the connection closes
  int64_t dropAfterBytes = -1;     // the connection closes after this many body bytes
  int64_t flipByteAt = -1;         // this byte of the resource is sent inverted
  bool onlyWithTheFlip = false;    // with flipByteAt: a request whose range misses that byte is
                                   //   answered plainly and does not count towards times
  bool stallBeforeAnswer = false;  // no answer at all until ReleaseStalls (or Stop)
  int32_t answerDelayMs = 0;       // the answer waits this long
  int64_t stallAfterBytes = -1;    // the body stops after this many bytes until ReleaseStalls
  int64_t blockBytes = 0;          // with delayPerBlockMs: the body goes out in blocks of this size
  int32_t delayPerBlockMs = 0;     //   each after this delay
};

struct RecordedRequest {
  std::string method;
  std::string path;    // decoded, without the query
  std::string target;  // as it came on the request line
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  // The value of the first header of that name (ignoring case); "" when absent.
  std::string Header(const char* name) const;
  bool HasHeader(const char* name) const;
};

class TestServer {
 public:
  // host: "127.0.0.1" or "::1".
  explicit TestServer(std::string host = "127.0.0.1");
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Binds a free port and serves on a thread of its own; false when the host cannot be bound.
  [[nodiscard]] bool Start();
  // Ends every transfer in flight and stops serving; the port refuses from then on.
  void Stop();
  int Port() const { return port_; }
  // "http://127.0.0.1:port" (or "http://[::1]:port") followed by the path.
  std::string Url(const std::string& path = "") const;

  void ServeBlob(const std::string& path, std::shared_ptr<const std::string> data);
  void ServeBlob(const std::string& path, std::string data);
  // path.0, path.1 ...: the data in the chunked layout of blocks of B and parts of P data bytes.
  void ServeParts(const std::string& path, const std::string& data, int32_t blockSize, int32_t partSize);
  // prefix + "/" + name serves the folder's file name (read when asked; no name leaves the folder).
  void ServeFolder(const std::string& prefix, const std::string& folder);

  void SetFault(const std::string& path, const Fault& fault);
  void ClearFaults();
  void ReleaseStalls();

  std::vector<RecordedRequest> Requests() const;
  size_t RequestCount(const std::string& path) const;
  // Body bytes sent for the path so far.
  int64_t BytesSent(const std::string& path) const;
  // Bodies of the path that ended so far, and of those the ones cut off before their end (the
  // connection closed, the client went away, a fault dropped it).
  int32_t BodiesEnded(const std::string& path) const;
  int32_t BodiesCut(const std::string& path) const;
  // Waits (at most limitMs) until that many bodies of the path have ended; false on time-out.
  bool WaitForBodies(const std::string& path, int32_t count, int32_t limitMs = 10000) const;
  // Appends one line per request ("METHOD target range", the target as it came) to the file.
  void SetLogFile(const std::string& path);
  // Keeps connections for that many requests (5 s idle); by default each connection serves one
  // request, so that Stop never waits for an idle connection.
  void SetKeepAliveRequests(size_t count);

 private:
  struct State;
  std::string host_;
  int port_ = 0;
  std::shared_ptr<State> state_;
};

// A loopback port that refuses every connection while the object lives.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int Port() const { return port_; }
  std::string Url(const std::string& path = "") const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

// A loopback socket that accepts connections and never answers.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int Port() const { return port_; }
  std::string Url(const std::string& path = "") const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

// The part files of data in the chunked layout: part n holds data bytes [n P, (n + 1) P), each
// block of B bytes (the last one shorter) led by the lower-case hex MD5 of its data.
std::vector<std::string> MakePartFiles(const std::string& data, int32_t blockSize, int32_t partSize);
// Writes them as folder/name.0, folder/name.1 ...; false when a file cannot be written.
bool WritePartFiles(const std::string& folder, const std::string& name, const std::string& data,
                    int32_t blockSize, int32_t partSize);
// Reproducible pseudo-random bytes.
std::string GenerateBody(size_t size, uint64_t seed);
// Keeps libcurl off every proxy (no_proxy=*), so that no byte leaves the loopback; call before a
// test's first request.
void KeepToLoopback();
// True when [::1] can be bound on this machine.
bool HasIPv6Loopback();

}  // namespace Corvanta::Network::Test
