// The loopback HTTP server on cpp-httplib. Ranges are answered here, not by the library, so
// that every fault can bend them.
#include "Corvanta/Network/Test/TestServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace Corvanta::Network::Test {
namespace {
// No wait of the server lasts longer: a test that forgets to release a stall still ends.
constexpr auto kLongestStall = std::chrono::seconds(30);
// Largest piece handed to the library at once; between pieces Body looks at the stop flag and the
// faults again.
constexpr size_t kSliceBytes = 1 << 20;

// Header names compare without case. The casts matter: std::tolower is undefined for a negative
// char.
bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "bytes=a-b" or "bytes=a-"; false for anything else (several ranges, suffixes).
bool ParseRange(const std::string& value, int64_t size, int64_t* first, int64_t* last) {
  // The tail character catches whatever follows the range. "bytes=0-99" converts two values and
  // matches; "bytes=0-99,200-299" converts a third and is refused. "bytes=100-" gives only one in
  // the first form, then matches the second and runs to the end.
  long long a = -1, b = -1;
  char tail = 0;
  if (std::sscanf(value.c_str(), "bytes=%lld-%lld%c", &a, &b, &tail) == 2) {
  } else if (std::sscanf(value.c_str(), "bytes=%lld-%c", &a, &tail) == 1) {
    b = size - 1;
  } else {
    return false;
  }
  // A suffix such as "bytes=-500" reaches this point with a = -500 and is refused here. A first
  // byte beyond the end with an explicit last one still passes, so the caller must compare first
  // with size.
  if (a < 0 || b < a) return false;
  *first = a;
  *last = std::min<int64_t>(b, size - 1);
  return true;
}
}  // namespace

// Returns the first match. A missing header and an empty one both give "", and HasHeader tells
// them apart.
std::string RecordedRequest::Header(const char* name) const {
  for (const auto& [key, value] : headers)
    if (EqualNoCase(key, name)) return value;
  return "";
}

bool RecordedRequest::HasHeader(const char* name) const {
  for (const auto& header : headers)
    if (EqualNoCase(header.first, name)) return true;
  return false;
}

// What the library's threads and the test's thread share. A request goes through Handle, which
// records it, takes the fault of its path and either answers at once or finds the data and leaves
// it to Body. Body installs a provider that the library calls for piece after piece once Handle
// has returned, and a callback that counts the end. The test side changes blobs, folders and
// faults and reads the counters under the same mutex. Two conditions carry the signals: released
// wakes stalled requests, bodyEnded wakes WaitForBodies.
struct TestServer::State {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  std::condition_variable released;
  // Set by Stop and not cleared again; it ends stalls and running bodies.
  bool stopping = false;                                              // GUARDED_BY(mutex)
  // Grows with each ReleaseStalls. A count rather than a flag, so that a release frees the stalls
  // waiting now and a later stall waits for the next one.
  uint64_t releases = 0;                                              // GUARDED_BY(mutex)
  // Shared pointers, so replacing a blob leaves a body that is still being sent on its old data.
  std::map<std::string, std::shared_ptr<const std::string>> blobs;    // GUARDED_BY(mutex)
  std::vector<std::pair<std::string, std::string>> folders;           // GUARDED_BY(mutex)
  // Files of the folders as last read, kept while their size and time stay: a large file is not
  // read again for every range asked of it.
  struct CachedFile {
    int64_t size;
    int64_t timeNs;
    std::shared_ptr<const std::string> data;
  };
  std::map<std::string, CachedFile> folderFiles;  // GUARDED_BY(mutex)
  std::map<std::string, Fault> faults;                                // GUARDED_BY(mutex)
  std::vector<RecordedRequest> requests;                              // GUARDED_BY(mutex)
  std::map<std::string, int64_t> bytesSent;                           // GUARDED_BY(mutex)
  std::map<std::string, std::pair<int32_t, int32_t>> bodies;          // GUARDED_BY(mutex): ended, cut
  std::condition_variable bodyEnded;
  std::string logFile;                                                // GUARDED_BY(mutex)

  // Waits until released, stopped or the longest stall; true unless stopping.
  bool Stall() {
    std::unique_lock<std::mutex> hold(mutex);
    // Remembered under the lock, before the wait gives it up, so a release cannot slip in between
    // unseen.
    uint64_t seen = releases;
    released.wait_for(hold, kLongestStall, [&] { return stopping || releases != seen; });
    return !stopping;
  }
  bool Stopping() {
    std::lock_guard<std::mutex> hold(mutex);
    return stopping;
  }
  void Count(const std::string& path, int64_t n) {
    std::lock_guard<std::mutex> hold(mutex);
    bytesSent[path] += n;
  }

  // Blobs win over folders, and the first folder whose prefix fits decides: a file missing there
  // gives null without a look at later folders. With prefix "/data" the path "/data/a.bin" names
  // a.bin in the folder, while "/database" does not match because a slash must follow the prefix.
  // The lock is held during the file read, so other requests wait for it, but the same file is not
  // read twice at once.
  std::shared_ptr<const std::string> Find(const std::string& path) {
    std::lock_guard<std::mutex> hold(mutex);
    if (auto it = blobs.find(path); it != blobs.end()) return it->second;
    for (const auto& [prefix, folder] : folders) {
      if (path.size() <= prefix.size() + 1 || path.compare(0, prefix.size(), prefix) != 0 ||
          path[prefix.size()] != '/')
        continue;
      std::string name = path.substr(prefix.size() + 1);
      // Only direct children of the folder are served, no subfolders and no way up.
      if (name.find('/') != std::string::npos || name == "." || name == "..") return nullptr;
      const std::string file = folder + "/" + name;
      struct stat info {};
      if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
      // Nanoseconds, so that a rewrite within the same second with the same size can still be
      // noticed.
      const int64_t timeNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
      // Creates an empty entry for a new file; its null data means not read yet, which is why the
      // next line tests data first.
      CachedFile& cached = folderFiles[file];
      if (cached.data && cached.size == int64_t(info.st_size) && cached.timeNs == timeNs) return cached.data;
      std::ifstream in(file, std::ios::binary);
      if (!in) return nullptr;
      std::ostringstream text;
      text << in.rdbuf();
      cached = {int64_t(info.st_size), timeNs, std::make_shared<const std::string>(text.str())};
      return cached.data;
    }
    return nullptr;
  }

  // The fault of the path for this request, counting it down.
  Fault TakeFault(const httplib::Request& req) {
    std::lock_guard<std::mutex> hold(mutex);
    auto it = faults.find(req.path);
    if (it == faults.end()) return Fault{};
    // Copied before the countdown, because the erase below destroys the entry.
    Fault fault = it->second;
    // A range that does not cover the flipped byte is answered without any fault and does not use
    // up one of its times. A request without a Range header always takes the fault. INT64_MAX
    // stands in for the size, not known here, so an open range covers everything after its start.
    if (fault.onlyWithTheFlip && req.has_header("Range")) {
      int64_t first = 0, last = 0;
      if (!ParseRange(req.get_header_value("Range"), INT64_MAX, &first, &last) || fault.flipByteAt < first ||
          fault.flipByteAt > last)
        return Fault{};
    }
    // With times = 2 the first request leaves 1, the second gets the fault and erases it, the
    // third finds none. A value of 0 or less keeps the fault until it is replaced or cleared.
    if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
    return fault;
  }

  void Record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    r.body = req.body;
    for (const auto& [key, value] : req.headers) r.headers.emplace_back(key, value);
    // Locked only after the copy is made. The log line is written under the lock too, so lines of
    // parallel requests do not mix and follow the order of the requests list.
    std::lock_guard<std::mutex> hold(mutex);
    if (!logFile.empty()) {
      std::ofstream log(logFile, std::ios::app);
      log << r.method << ' ' << r.target << ' ' << (r.HasHeader("Range") ? r.Header("Range") : "-") << '\n';
    }
    requests.push_back(std::move(r));
  }

  void Handle(const httplib::Request& req, httplib::Response& res);
  void Body(const std::string& path, std::shared_ptr<const std::string> data, int64_t first, int64_t length,
            const Fault& fault, httplib::Response& res);
};

void TestServer::State::Handle(const httplib::Request& req, httplib::Response& res) {
  // Recorded before any delay or stall, so a test can see that a request has arrived while its
  // answer is still held back.
  Record(req);
  // The library would answer ranges itself; this server answers them, faults included.
  const_cast<httplib::Request&>(req).ranges.clear();
  Fault fault = TakeFault(req);
  if (fault.answerDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.answerDelayMs));
  // The order of the cases is a rule: delay and stall come first and can be combined with any
  // answer, a redirect wins over a status, and both win over the data. They apply to POST, PUT and
  // DELETE as well.
  if (fault.stallBeforeAnswer && !Stall()) {
    res.status = 503;
    return;
  }
  if (!fault.redirectTo.empty()) {
    res.status = 302;
    res.set_header("Location", fault.redirectTo);
    res.set_content("redirect body", "text/plain");
    return;
  }
  if (fault.status) {
    res.status = fault.status;
    // A 304 answer must not carry a body in HTTP.
    if (fault.status != 304) res.set_content("status body", "text/plain");
    return;
  }
  if (req.method == "POST" || req.method == "PUT" || req.method == "DELETE") {
    res.status = 200;
    res.set_content("ok", "text/plain");
    return;
  }
  std::shared_ptr<const std::string> data = Find(req.path);
  if (!data) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  int64_t size = int64_t(data->size());
  // Both ends are inclusive, so 0 to 99 makes 100 bytes. Without a range, or with ignoreRange, the
  // whole data goes out with status 200.
  int64_t first = 0, last = size - 1;
  res.status = 200;
  if (req.has_header("Range") && !fault.ignoreRange) {
    // The second test catches "bytes=100-200" of 100 bytes, which ParseRange accepts with last cut
    // to 99.
    if (!ParseRange(req.get_header_value("Range"), size, &first, &last) || first >= size) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      return;
    }
    res.status = 206;
    // Only the header is moved, the body keeps the right bytes: 0-99 of 1000 is announced as
    // "bytes 1-100/1000".
    int64_t shift = fault.contentRangeOffByOne ? 1 : 0;
    res.set_header("Content-Range", "bytes " + std::to_string(first + shift) + "-" + std::to_string(last + shift) +
                                        "/" + std::to_string(size));
  }
  Body(req.path, std::move(data), first, last - first + 1, fault, res);
}

void TestServer::State::Body(const std::string& path, std::shared_ptr<const std::string> data, int64_t first,
                             int64_t length, const Fault& fault, httplib::Response& res) {
  int64_t declared = length + fault.declareExtraBytes;
  // Everything is captured by value because the provider runs after Handle has returned; the
  // shared pointer keeps the data alive even if the blob is replaced meanwhile. Returning false
  // makes the library break off the body.
  auto provider = [this, path, data, first, length, fault](size_t offset, size_t, httplib::DataSink& sink) {
    int64_t sent = int64_t(offset);
    if (sent >= length) return false;  // only a declared length beyond the body gets here
    if (Stopping()) return false;
    // Works only if a piece ends exactly at this offset, which the limits on n below ensure. For a
    // stall after 1500000 bytes the pieces are 1048576 and 451424, then it waits. Once released,
    // the same call goes on to send. Negative values switch off stall and drop, and a drop at 0
    // sends no body byte.
    if (fault.stallAfterBytes >= 0 && sent == fault.stallAfterBytes && !Stall()) return false;
    if (fault.dropAfterBytes >= 0 && sent >= fault.dropAfterBytes) return false;
    int64_t n = std::min<int64_t>(length - sent, kSliceBytes);
    if (fault.stallAfterBytes > sent) n = std::min(n, fault.stallAfterBytes - sent);
    if (fault.dropAfterBytes > sent) n = std::min(n, fault.dropAfterBytes - sent);
    if (fault.delayPerBlockMs > 0 && fault.blockBytes > 0) {
      n = std::min(n, fault.blockBytes);
      std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayPerBlockMs));
    }
    const char* bytes = data->data() + first + sent;
    // flipByteAt counts from the start of the whole data, not of the range. For flipByteAt 1000
    // and a range from 900 the byte at index 100 of the first piece is changed; a negative value
    // never falls into a piece.
    int64_t flip = fault.flipByteAt - first - sent;
    bool ok;
    if (flip >= 0 && flip < n) {
      // The change is made in a copy, since the data is shared with other requests, which must get
      // the true bytes.
      std::string copy(bytes, size_t(n));
      copy[size_t(flip)] = char(~copy[size_t(flip)]);
      ok = sink.write(copy.data(), copy.size());
    } else {
      ok = sink.write(bytes, size_t(n));
    }
    // Only bytes the sink accepted count, which does not mean that the client has read them.
    if (ok) Count(path, n);
    return ok;
  };
  // Runs once the library is done with the body; success is false when it was broken off, so a cut
  // body raises both counters.
  auto ended = [this, path](bool success) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      auto& [count, cut] = bodies[path];
      ++count;
      if (!success) ++cut;
    }
    bodyEnded.notify_all();
  };
  res.set_content_provider(size_t(declared), "application/octet-stream", provider, ended);
}

TestServer::TestServer(std::string host) : host_(std::move(host)), state_(std::make_shared<State>()) {
  KeepToLoopback();
  State* s = state_.get();
  // The handlers hold a plain pointer to the state. That works because the destructor calls Stop,
  // which joins the listening thread before the state goes away.
  auto handler = [s](const httplib::Request& req, httplib::Response& res) { s->Handle(req, res); };
  s->server.Get(".*", handler);
  s->server.Post(".*", handler);
  s->server.Put(".*", handler);
  s->server.Delete(".*", handler);
  // One request per connection ("Connection: close"): no idle connection keeps Stop waiting for
  // its keep-alive time. The benchmark keeps connections (SetKeepAliveRequests).
  s->server.set_keep_alive_timeout(1);
  s->server.set_keep_alive_max_count(1);
  s->server.set_read_timeout(5);
  s->server.set_write_timeout(5);
  // Request bodies up to 64 MiB are accepted.
  s->server.set_payload_max_length(64 << 20);
  // Headers and body leave in separate writes; without this the body waits for a delayed ACK.
  s->server.set_socket_options([](int sock) {
    int on = 1;
    (void)setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    (void)setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  });
}

TestServer::~TestServer() { Stop(); }

// A second call while the thread exists changes nothing and returns true. The port is bound before
// the thread starts, so port_ is set before anything can connect and Url is valid once this
// returns true.
bool TestServer::Start() {
  if (state_->thread.joinable()) return true;
  port_ = state_->server.bind_to_any_port(host_);
  if (port_ <= 0) {
    port_ = 0;
    return false;
  }
  State* s = state_.get();
  s->thread = std::thread([s] { s->server.listen_after_bind(); });
  // Bounded: the server is listening once it reports running.
  for (int i = 0; i < 2000 && !s->server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return s->server.is_running();
}

// The order matters: the flag is set under the mutex so that no stall misses it, the stalled
// requests are woken, and only then is the thread joined. Without the wake-up the join could wait
// out a whole longest stall. A second call, as from the destructor, finds no thread to join.
void TestServer::Stop() {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->stopping = true;
  }
  state_->released.notify_all();
  state_->server.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

std::string TestServer::Url(const std::string& path) const {
  // An IPv6 address needs brackets, or its colons would run into the port: "::1" becomes "[::1]".
  std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
  return "http://" + host + ":" + std::to_string(port_) + path;
}

void TestServer::ServeBlob(const std::string& path, std::shared_ptr<const std::string> data) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->blobs[path] = std::move(data);
}

void TestServer::ServeBlob(const std::string& path, std::string data) {
  ServeBlob(path, std::make_shared<const std::string>(std::move(data)));
}

// Part n is served at path.n, so "/f" gives "/f.0", "/f.1" and so on. Parts left from an earlier,
// longer body under the same path stay served.
void TestServer::ServeParts(const std::string& path, const std::string& data, int32_t blockSize, int32_t partSize) {
  std::vector<std::string> parts = MakePartFiles(data, blockSize, partSize);
  for (size_t n = 0; n < parts.size(); ++n) ServeBlob(path + "." + std::to_string(n), std::move(parts[n]));
}

void TestServer::ServeFolder(const std::string& prefix, const std::string& folder) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->folders.emplace_back(prefix, folder);
}

// Replaces the earlier fault of the path, its remaining times included. Answers already under way
// keep the copy they took.
void TestServer::SetFault(const std::string& path, const Fault& fault) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->faults[path] = fault;
}

void TestServer::ClearFaults() {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->faults.clear();
}

void TestServer::ReleaseStalls() {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    // Counted under the mutex and notified after it, so that a woken stall does not run straight
    // into a held lock.
    ++state_->releases;
  }
  state_->released.notify_all();
}

// Returns a copy, as the library's threads may append to the list at any moment.
std::vector<RecordedRequest> TestServer::Requests() const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  return state_->requests;
}

size_t TestServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  return size_t(std::count_if(state_->requests.begin(), state_->requests.end(),
                              [&](const RecordedRequest& r) { return r.path == path; }));
}

int64_t TestServer::BytesSent(const std::string& path) const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  auto it = state_->bytesSent.find(path);
  return it == state_->bytesSent.end() ? 0 : it->second;
}

int32_t TestServer::BodiesEnded(const std::string& path) const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  auto it = state_->bodies.find(path);
  return it == state_->bodies.end() ? 0 : it->second.first;
}

int32_t TestServer::BodiesCut(const std::string& path) const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  auto it = state_->bodies.find(path);
  return it == state_->bodies.end() ? 0 : it->second.second;
}

// The count is the total since the server was made, cut bodies included, not the number from now
// on; when it is already reached this returns at once. False means that limitMs ran out first.
bool TestServer::WaitForBodies(const std::string& path, int32_t count, int32_t limitMs) const {
  std::unique_lock<std::mutex> hold(state_->mutex);
  return state_->bodyEnded.wait_for(hold, std::chrono::milliseconds(limitMs),
                                    [&] { return state_->bodies[path].first >= count; });
}

void TestServer::SetLogFile(const std::string& path) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->logFile = path;
}

// Lets one connection carry several requests and stay idle for up to 5 s between them.
void TestServer::SetKeepAliveRequests(size_t count) {
  state_->server.set_keep_alive_max_count(count);
  state_->server.set_keep_alive_timeout(5);
}

}  // namespace Corvanta::Network::Test

// The HTTP server library is compiled without ThreadSanitizer: the synchronisation inside it (its
// own atomics) is invisible to TSan, which then reports the library's internal accesses as races.
// Defined here, in the file every user of the server links, so that the run-time finds it. Our
// code is still checked; only reports whose stack passes through that library are dropped.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }
