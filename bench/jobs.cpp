// Job framework throughput: empty jobs per second through a three-pool controller, and a
// read -> deflate -> write pipeline compared with pigz (an outside process) and with single-threaded
// zlib on the same input. Usage: corvanta_bench_jobs [size-MiB (default 1024)] [empty jobs (default 300000)]
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Jobs.h"
#include "Corvanta/Thread.h"
#include "BenchClock.h"

// Feeds three-job chains to a JobController from the calling thread and caps the chains in flight
// by comparing the number submitted with a counter that the last job of a chain raises. The same
// loop drives empty chains and the compression pipeline, and ends once everything is submitted and
// Update reports no more work. Jobs hand data on through SetOutput and GetInput, while a shared
// OrderedWriter restores input order and carries the failure flag back to the loop. main times the
// empty chains first, then generates one input file that the pipeline, pigz and zlib compress in
// turn, and inflates both pipeline outputs to check them before printing the comparison.
extern char** environ;

namespace {
using BenchClock::Now;
using BenchClock::ThreadCpu;

using Corvanta::Jobs::Job;
using Corvanta::Jobs::JobController;
using Corvanta::Jobs::JobData;
using Corvanta::Jobs::JobGraph;
using Corvanta::Jobs::MakePoolId;
using Corvanta::Jobs::RefPtr;

constexpr uint32_t kRead = MakePoolId("read");
constexpr uint32_t kProc = MakePoolId("proc");
constexpr uint32_t kWrit = MakePoolId("writ");
constexpr size_t kChunk = 1 << 20;
constexpr int kLevel = 6;

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "corvanta_bench_jobs: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

// Drives the controller until it has no work. Waiting sleeps in WaitForWork between passes;
// spinning yields the processor between passes, as a plain polling loop does.
enum class Drive { kWait, kSpin };

// Returns at once when Update reports no work, so the caller can submit more or leave its loop
// instead of sleeping with nothing pending.
void Pass(JobController& controller, Drive drive) {
  if (!controller.Update()) return;
  if (drive == Drive::kWait) {
    controller.WaitForWork(2000000);
  } else {
    sched_yield();
  }
}

int32_t ProcessingThreads() {
  // The cast to a signed type comes before the subtraction: one processor gives 1 - 2 = -1, which
  // the max lifts to 1, where unsigned arithmetic would wrap to a huge count. Eight processors
  // give 6.
  int32_t cpus = int32_t(Corvanta::Thread::CpuCount());
  return std::max<int32_t>(1, cpus - 2);
}

// Submits first -> second -> third as one graph; the benchmark stops when the framework refuses it.
void SubmitChain(JobController& controller, Job* first, Job* second, Job* third) {
  JobGraph* graph = JobGraph::Create();
  JobGraph::AddJob(graph, first);
  JobGraph::AddJob(graph, second);
  JobGraph::AddJob(graph, third);
  // Indices 0, 1 and 2 follow the order of the AddJob calls, and the last argument is the input
  // slot that the receiving job reads with GetInput(0). A refused connection skips Submit.
  bool submitted = JobGraph::Connect(graph, 0, 1, 0) && JobGraph::Connect(graph, 1, 2, 0) &&
                   JobGraph::Submit(graph, &controller);
  // The graph is destroyed on both outcomes, which is why the result is kept in a variable first.
  JobGraph::Destroy(graph);
  if (!submitted) {
    std::fprintf(stderr, "corvanta_bench_jobs: cannot submit a graph\n");
    std::exit(1);
  }
}

void MakeController(JobController& controller, int32_t processing) {
  // The || chain runs left to right, so the pools are created in the order 0, 1, 2 that the
  // MapPool calls rely on. The read and write pools get one thread each.
  if (controller.AddPool(1) != 0 || controller.AddPool(processing) != 1 || controller.AddPool(1) != 2 ||
      !controller.MapPool(kRead, 0) || !controller.MapPool(kProc, 1) || !controller.MapPool(kWrit, 2)) {
    std::fprintf(stderr, "corvanta_bench_jobs: cannot create the pools\n");
    std::exit(1);
  }
}

// ---- empty jobs ----

struct EmptyJob : Job {
  EmptyJob(int32_t inputs, uint32_t code, JobData* out, std::atomic<int64_t>* counter)
      : Job(inputs), pool(code), shared(out), done(counter) {}
  bool Run() override {
    // The last job of a chain gets a counter and only counts; the first two get null and pass on
    // the same shared object, so no payload is allocated per job. Relaxed order is enough because
    // no other data is read on the strength of this count.
    if (done) done->fetch_add(1, std::memory_order_relaxed);
    else SetOutput(shared);
    return true;
  }
  uint32_t GetPoolId() const override { return pool; }
  uint32_t pool;
  JobData* shared;
  std::atomic<int64_t>* done;
};

struct EmptyResult {
  double jobsPerSecond;
  double wall;
  double updateCpu;
};

EmptyResult RunEmptyJobs(int64_t jobs, Drive drive) {
  JobController controller;
  MakeController(controller, ProcessingThreads());
  RefPtr<JobData> shared(new JobData());
  std::atomic<int64_t> finishedChains{0};
  // Rounds down to whole chains: 10 jobs become 3 chains, or 9 jobs. The rate below is computed
  // from chains * 3, so it counts the jobs that were really submitted.
  const int64_t chains = jobs / 3;
  const int64_t window = 512;  // chains in flight
  int64_t submitted = 0;
  double cpu0 = ThreadCpu(), t0 = Now();
  // While chains remain, the short circuit skips this Update and leaves the work to Pass. After
  // the last submission, Update decides when the loop ends.
  while (submitted < chains || controller.Update()) {
    // Tops the window up after each pass: with 512 submitted and 100 finished, 412 are in flight
    // and 100 more chains go in.
    while (submitted < chains && submitted - finishedChains.load(std::memory_order_relaxed) < window) {
      // These local references keep the three jobs alive while SubmitChain uses their raw
      // pointers.
      RefPtr<Job> a(new EmptyJob(0, kRead, shared.get(), nullptr));
      RefPtr<Job> b(new EmptyJob(1, kProc, shared.get(), nullptr));
      RefPtr<Job> c(new EmptyJob(1, kWrit, shared.get(), &finishedChains));
      SubmitChain(controller, a.get(), b.get(), c.get());
      ++submitted;
    }
    Pass(controller, drive);
  }
  // The CPU time is that of the driving thread alone; the pool threads' work is not in it.
  double wall = Now() - t0, cpu = ThreadCpu() - cpu0;
  // An idle controller does not prove that each chain reached its last job, so the count is
  // checked before a rate is reported.
  if (finishedChains.load() != chains) {
    std::fprintf(stderr, "corvanta_bench_jobs: %" PRId64 " of %" PRId64 " chains finished\n",
                 finishedChains.load(), chains);
    std::exit(1);
  }
  return {double(chains * 3) / wall, wall, cpu};
}

// ---- read -> deflate -> write ----

struct Chunk : JobData {
  std::vector<unsigned char> bytes;
};

// Writes compressed chunks in input order; the write pool's single thread is the only caller.
struct OrderedWriter {
  int fd = -1;
  uint64_t next = 0;
  // Chunks that arrived before their turn. The reference held here keeps the bytes alive after the
  // write job that brought them has ended.
  std::map<uint64_t, RefPtr<Chunk>> early;
  // Counts chunks, not bytes; the submitting loop subtracts it to find how many chains are in
  // flight.
  std::atomic<int64_t> written{0};
  // Raised by whichever job fails and never lowered, so one failure condemns the entire run.
  std::atomic<bool> failed{false};
  std::mutex mutex;

  void Put(uint64_t sequence, Chunk* chunk) {
    // The lock covers `early` and `next`. The counter and the flag are atomic because the driving
    // thread reads them without it.
    std::lock_guard<std::mutex> hold(mutex);
    early.emplace(sequence, RefPtr<Chunk>(chunk));
    // Writes the longest unbroken run that starts at `next`. If chunk 1 arrives first it stays in
    // the map; when chunk 0 arrives, 0 is written, `next` becomes 1, chunk 1 is found and written,
    // and `next` ends at 2.
    for (auto it = early.find(next); it != early.end(); it = early.find(next)) {
      const std::vector<unsigned char>& b = it->second->bytes;
      size_t done = 0;
      // write may accept fewer bytes than asked, so the loop resumes at `done`. An interrupted
      // call is repeated; another failure sets the flag and leaves this inner loop only.
      while (done < b.size()) {
        ssize_t n = write(fd, b.data() + done, b.size() - done);
        if (n <= 0) {
          if (n < 0 && errno == EINTR) continue;
          failed.store(true);
          break;
        }
        done += size_t(n);
      }
      // Drops the map's reference to the chunk. `b` refers into that chunk, so this must follow
      // its last use.
      early.erase(it);
      ++next;
      written.fetch_add(1, std::memory_order_relaxed);
    }
  }
};

struct ReadJob : Job {
  ReadJob(OrderedWriter* w, int file, uint64_t at, size_t size)
      : Job(0), writer(w), fd(file), offset(at), length(size) {}
  bool Run() override {
    if (!Read()) {
      writer->failed.store(true);  // the skipped rest of the chain writes nothing
      return false;
    }
    return true;
  }
  bool Read() {
    RefPtr<Chunk> chunk(new Chunk());
    chunk->bytes.resize(length);
    size_t done = 0;
    while (done < length) {
      // pread takes its position as an argument and leaves the descriptor's own offset alone, so
      // the read jobs can share one descriptor.
      ssize_t n = pread(fd, chunk->bytes.data() + done, length - done, off_t(offset + done));
      // Zero means the file ended before `length` bytes, which counts as failure because the
      // length was derived from the expected file size.
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        return false;
      }
      done += size_t(n);
    }
    // The output is set only once the chunk is full, so a failed read hands nothing to the deflate
    // job.
    SetOutput(chunk.get());
    return true;
  }
  uint32_t GetPoolId() const override { return kRead; }
  OrderedWriter* writer;
  int fd;
  uint64_t offset;
  size_t length;
};

// Each chunk becomes one gzip member; concatenated members form one valid gzip file.
bool GzipChunk(const std::vector<unsigned char>& in, std::vector<unsigned char>* out) {
  // Zeroed allocator fields make zlib use its default allocation functions.
  z_stream z{};
  // 15 selects a 32 KiB window, and adding 16 asks for a gzip header and trailer instead of the
  // zlib ones.
  if (deflateInit2(&z, kLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // deflateBound needs the initialised stream, since the bound depends on its settings. Room for
  // the whole result lets one deflate call with Z_FINISH complete the member.
  out->resize(deflateBound(&z, uLong(in.size())) + 32);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  z.next_out = out->data();
  z.avail_out = uInt(out->size());
  int rc = deflate(&z, Z_FINISH);
  // Shrinks the buffer from the bound to the bytes produced; OrderedWriter writes the vector's
  // full size.
  out->resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END;
}

struct DeflateJob : Job {
  explicit DeflateJob(OrderedWriter* w) : Job(1), writer(w) {}
  bool Run() override {
    // The cast yields null both for an absent input and for one of another type, so a single test
    // below covers both.
    Chunk* in = dynamic_cast<Chunk*>(GetInput(0));
    RefPtr<Chunk> out(new Chunk());
    if (!in || !GzipChunk(in->bytes, &out->bytes)) {
      writer->failed.store(true);
      return false;
    }
    (void)SetInput(0, nullptr);  // the raw chunk is not needed any longer; slot 0 always exists
    // The input slot was cleared just above, so `in` must not be used from here on.
    SetOutput(out.get());
    return true;
  }
  uint32_t GetPoolId() const override { return kProc; }
  OrderedWriter* writer;
};

struct WriteJob : Job {
  WriteJob(OrderedWriter* w, uint64_t s) : Job(1), writer(w), sequence(s) {}
  bool Run() override {
    Chunk* in = dynamic_cast<Chunk*>(GetInput(0));
    if (!in) {
      writer->failed.store(true);
      return false;
    }
    // This call may write nothing, if an earlier chunk is still due, or several chunks, if this
    // one fills the gap.
    writer->Put(sequence, in);
    return !writer->failed.load();
  }
  uint32_t GetPoolId() const override { return kWrit; }
  OrderedWriter* writer;
  uint64_t sequence;
};

struct PipelineResult {
  double wall;
  double updateCpu;
};

PipelineResult RunPipeline(const std::string& input, uint64_t size, const std::string& output, Drive drive) {
  int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Die("open input");
  // Declared before the controller and so destroyed after it; the jobs hold raw pointers to this
  // object.
  OrderedWriter writer;
  writer.fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (writer.fd < 0) Die("open output");
  int32_t processing = ProcessingThreads();
  JobController controller;
  MakeController(controller, processing);
  // Rounds up so that a partial last chunk gets a chain of its own: 2.5 MiB gives 3 chunks.
  const int64_t chunks = int64_t((size + kChunk - 1) / kChunk);
  // Six processing threads give 16 chains. A chunk waiting in the writer's map still occupies its
  // place, so one slow chunk cannot let the map grow without limit.
  const int64_t window = 2 * processing + 4;  // bounds the memory held by chunks in flight
  int64_t submitted = 0;
  double cpu0 = ThreadCpu(), t0 = Now();
  while (submitted < chunks || controller.Update()) {
    while (submitted < chunks && submitted - writer.written.load(std::memory_order_relaxed) < window) {
      uint64_t at = uint64_t(submitted) * kChunk;
      // The last chunk is cut to what remains of the file, so the read job never asks for bytes
      // past `size`.
      RefPtr<Job> r(new ReadJob(&writer, in, at, size_t(std::min<uint64_t>(kChunk, size - at))));
      RefPtr<Job> d(new DeflateJob(&writer));
      RefPtr<Job> w(new WriteJob(&writer, uint64_t(submitted)));
      SubmitChain(controller, r.get(), d.get(), w.get());
      ++submitted;
    }
    // A chain that fails before its write job never raises `written` and would hold its place in
    // the window for good. The controller is stopped before leaving because running jobs use the
    // writer and both descriptors.
    if (writer.failed.load()) {
      controller.CancelAndWait();
      break;
    }
    Pass(controller, drive);
  }
  double wall = Now() - t0, cpu = ThreadCpu() - cpu0;
  // close can report a write error that write itself did not, so its result counts towards
  // success.
  bool closeFailed = close(writer.fd) != 0;
  close(in);
  if (writer.failed.load() || closeFailed || writer.written.load() != chunks) {
    std::fprintf(stderr, "corvanta_bench_jobs: the pipeline failed\n");
    std::exit(1);
  }
  return {wall, cpu};
}

// ---- references ----

// Compresses the first `limit` bytes of the input as one gzip stream.
double RunZlib(const std::string& input, const std::string& output, uint64_t limit) {
  double t0 = Now();
  int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0) Die("open zlib files");
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) Die("deflateInit2");
  std::vector<unsigned char> inBuf(kChunk), outBuf(kChunk);
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    // Once `limit` reaches 0 this asks for zero bytes and gets 0 back, exactly as at the end of
    // the file, and that switches the next deflate call to Z_FINISH.
    ssize_t n = read(in, inBuf.data(), size_t(std::min<uint64_t>(inBuf.size(), limit)));
    if (n < 0) Die("read");
    limit -= uint64_t(n);
    flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = inBuf.data();
    z.avail_in = uInt(n);
    // A full output buffer means deflate may hold more, so it is called again with an empty one.
    // Space left over means the input is used up and, under Z_FINISH, that the stream is complete.
    do {
      z.next_out = outBuf.data();
      z.avail_out = uInt(outBuf.size());
      deflate(&z, flush);
      size_t have = outBuf.size() - z.avail_out;
      if (have && write(out, outBuf.data(), have) != ssize_t(have)) Die("write");
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  if (close(out) != 0) Die("close");
  close(in);
  return Now() - t0;
}

// Returns the wall time in seconds, or -1 when pigz cannot be started, exits with an error or is
// killed by a signal.
double RunPigz(const std::string& input, const std::string& output, int32_t threads) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With -c pigz writes to standard output, so the child opens the output file as descriptor 1.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // argv points into these strings, so they must live until the spawn call has returned.
  std::string level = "-" + std::to_string(kLevel), count = std::to_string(threads);
  std::vector<char*> argv = {const_cast<char*>("pigz"), const_cast<char*>("-c"), level.data(),
                             const_cast<char*>("-p"), count.data(), const_cast<char*>("--"),
                             const_cast<char*>(input.c_str()), nullptr};
  double t0 = Now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "pigz", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // posix_spawnp returns its error code rather than setting errno.
    errno = rc;
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Die("waitpid");
  }
  double wall = Now() - t0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return wall;
}

// ---- data and checks ----

// Word salad from a small vocabulary: compresses roughly as ordinary text does.
void MakeInput(const std::string& path, uint64_t size, uint32_t* crc) {
  static const char* const kWords[] = {"archive", "install", "the",    "volume",  "patch", "of",
                                       "data",    "file",    "player", "sector",  "and",   "block",
                                       "stream",  "table",   "to",     "version", "a",     "header"};
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Die("create input");
  std::vector<char> buf(kChunk);
  // The fixed seed makes the generated input identical from run to run for a given size.
  uint64_t state = 0x9E3779B97F4A7C15ull, left = size;
  uLong sum = crc32(0, nullptr, 0);
  while (left) {
    size_t fill = 0, want = size_t(std::min<uint64_t>(left, buf.size()));
    while (fill < want) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // Uses the high bits of the state, because the low bits of a generator modulo a power of two
      // repeat after short periods.
      const char* w = kWords[(state >> 33) % (sizeof(kWords) / sizeof(kWords[0]))];
      // Cuts the last word to fit: with 3 bytes left, "archive" becomes "arc". The file therefore
      // has exactly the requested size.
      size_t n = std::min(std::strlen(w), want - fill);
      std::memcpy(buf.data() + fill, w, n);
      fill += n;
      if (fill < want) buf[fill++] = ((state >> 20) % 13 == 0) ? '\n' : ' ';
    }
    if (write(fd, buf.data(), want) != ssize_t(want)) Die("write input");
    // Each call continues from the previous sum, so the final value covers the whole file and not
    // just the last buffer.
    sum = crc32(sum, reinterpret_cast<const Bytef*>(buf.data()), uInt(want));
    left -= want;
  }
  if (close(fd) != 0) Die("close input");
  *crc = uint32_t(sum);
}

// Inflates every gzip member of the file; true when the bytes match the input's size and CRC.
bool CheckGzip(const std::string& path, uint64_t size, uint32_t crc) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
  std::vector<unsigned char> in(kChunk), out(kChunk);
  uLong sum = crc32(0, nullptr, 0);
  uint64_t total = 0;
  bool ok = true;
  ssize_t n;
  while (ok && (n = read(fd, in.data(), in.size())) > 0) {
    z.next_in = in.data();
    z.avail_in = uInt(n);
    // One buffer can hold the end of one member and the start of the next, so decoding goes on
    // until its input is used up.
    while (z.avail_in > 0) {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      int rc = inflate(&z, Z_NO_FLUSH);
      size_t have = out.size() - z.avail_out;
      sum = crc32(sum, out.data(), uInt(have));
      total += have;
      if (rc == Z_STREAM_END) {
        // The reset leaves next_in and avail_in alone, so the next member starts at the very next
        // byte. It also clears zlib's own totals, which is why `total` is kept separately.
        inflateReset(&z);
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        ok = false;
        break;
      }
    }
  }
  inflateEnd(&z);
  close(fd);
  return ok && total == size && uint32_t(sum) == crc;
}

// A file that cannot be examined counts as 0 bytes, which would show as a ratio of 0.
uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/var/tmp") + "/corvanta-bench-jobs-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) Die("mkdtemp");
  return name.data();
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  int64_t emptyJobs = argc > 2 ? std::strtoll(argv[2], nullptr, 10) : 300000;
  // Text that is not a number parses as 0 and ends here too. Fewer than 3 jobs would make no
  // complete chain.
  if (mib == 0 || emptyJobs < 3) {
    std::fprintf(stderr, "usage: %s [size-MiB > 0] [empty jobs >= 3]\n", argv[0]);
    return 2;
  }
  const uint64_t size = mib << 20;
  const int32_t processing = ProcessingThreads();
  std::printf("pools: read 1, processing %d, write 1 threads (%u processors)\n", processing,
              Corvanta::Thread::CpuCount());

  for (Drive drive : {Drive::kWait, Drive::kSpin}) {
    EmptyResult r = RunEmptyJobs(emptyJobs, drive);
    std::printf("empty jobs (%s): %" PRId64 " jobs in %.3f s = %.0f jobs/s; Update thread CPU %.3f s (%.0f%% of wall)\n",
                drive == Drive::kWait ? "WaitForWork" : "spinning", (emptyJobs / 3) * 3, r.wall,
                r.jobsPerSecond, r.updateCpu, 100.0 * r.updateCpu / r.wall);
  }

  std::string folder = TempFolder();
  std::string input = folder + "/input", ours = folder + "/ours.gz", pigz = folder + "/pigz.gz",
              zlib = folder + "/zlib.gz";
  uint32_t crc = 0;
  double g0 = Now();
  MakeInput(input, size, &crc);
  std::printf("input: %" PRIu64 " MiB of generated text in %.1f s\n", mib, Now() - g0);
  // Throughput uses megabytes of 10^6 bytes while the size argument is in MiB: 1024 MiB is about
  // 1073.7 MB.
  const double mb = double(size) / 1e6;

  PipelineResult wait = RunPipeline(input, size, ours, Drive::kWait);
  bool oursOk = CheckGzip(ours, size, crc);
  // The size is taken before the file is removed, since the spinning run reuses the same path.
  uint64_t oursSize = FileSize(ours);
  unlink(ours.c_str());
  PipelineResult spin = RunPipeline(input, size, ours, Drive::kSpin);
  bool spinOk = CheckGzip(ours, size, crc);
  unlink(ours.c_str());
  // pigz gets as many threads as the pipeline's processing pool, so the two are compared at equal
  // compression threads.
  double pigzWall = RunPigz(input, pigz, processing);
  uint64_t pigzSize = FileSize(pigz);
  unlink(pigz.c_str());
  // Single-threaded zlib is an order of magnitude slower: it is timed on a prefix of the same data
  // so that the default run stays near a minute; throughput is what is compared.
  const uint64_t zlibBytes = std::min<uint64_t>(size, uint64_t(256) << 20);
  double zlibWall = RunZlib(input, zlib, zlibBytes);
  uint64_t zlibSize = FileSize(zlib);
  unlink(zlib.c_str());
  unlink(input.c_str());
  // rmdir succeeds only on an empty folder, so it comes after the files have been unlinked.
  rmdir(folder.c_str());

  std::printf("ours (WaitForWork): %.3f s = %.0f MB/s, ratio %.3f, output %s; Update thread CPU %.3f s (%.1f%% of wall)\n",
              wait.wall, mb / wait.wall, double(oursSize) / double(size), oursOk ? "verified" : "WRONG",
              wait.updateCpu, 100.0 * wait.updateCpu / wait.wall);
  std::printf("ours (spinning):    %.3f s = %.0f MB/s, output %s; Update thread CPU %.3f s (%.1f%% of wall)\n",
              spin.wall, mb / spin.wall, spinOk ? "verified" : "WRONG", spin.updateCpu,
              100.0 * spin.updateCpu / spin.wall);
  if (pigzWall > 0) {
    std::printf("pigz -p %d:          %.3f s = %.0f MB/s, ratio %.3f\n", processing, pigzWall, mb / pigzWall,
                double(pigzSize) / double(size));
  } else {
    std::printf("pigz: could not be run\n");
  }
  std::printf("zlib, one thread:   %.3f s for the first %" PRIu64 " MiB = %.0f MB/s, ratio %.3f\n", zlibWall,
              zlibBytes >> 20, double(zlibBytes) / 1e6 / zlibWall, double(zlibSize) / double(zlibBytes));
  // Both compressed the same input, so the inverse ratio of the times is the throughput ratio:
  // pigz at 4 s against 2 s prints 2.00.
  if (pigzWall > 0) std::printf("throughput ours/pigz: %.2f\n", pigzWall / wait.wall);
  // zlib may have compressed only a prefix, so the rates are divided here instead of the times.
  std::printf("throughput ours/zlib: %.2f\n", (mb / wait.wall) / (double(zlibBytes) / 1e6 / zlibWall));
  // The exit status reflects the two output checks alone; neither speed nor an absent pigz affects
  // it.
  return oursOk && spinOk ? 0 : 1;
}
