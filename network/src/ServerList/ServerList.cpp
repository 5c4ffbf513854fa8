// Server lists: entries, their scores and the shuffle before each use.
#include <pthread.h>

#include <algorithm>
#include <mutex>
#include <random>

#include "Corvanta/Network/ServerList.h"
#include "ServerList/ServerListTesting.h"

namespace Corvanta::URL {
namespace {
// The priorities' generator; shared by every list, so it has a lock of its own.
std::mutex randomMutex;
std::minstd_rand random(std::random_device{}());  // GUARDED_BY(randomMutex)
int32_t (*prioritySource)() = nullptr;           // GUARDED_BY(randomMutex)

// Gives 0 to 99 unless a source is set; 0 makes the server's product zero whatever its score. The
// source runs with the lock held, so it must not call the hooks that take it.
int32_t DrawPriority() {
  std::lock_guard<std::mutex> hold(randomMutex);
  return prioritySource ? prioritySource() : int32_t(random() % 100);
}
}  // namespace

// At least one slot, so a window of zero or less still gives Add a place to write.
MovingAverage::MovingAverage(int32_t size) : samples_(size_t(std::max(size, 1)), 0.0) {}

// A ring: with a window of 3, samples 10, 20, 30, 40 put 40 over 10, and the mean is 30. Until the
// ring is full the sum is divided by the samples taken, so 10, 20 give 15.
void MovingAverage::Add(double sample) {
  int32_t size = Size();
  samples_[size_t(count_ % size)] = sample;
  ++count_;
  int32_t n = std::min(count_, size);
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += samples_[size_t(i)];
  mean_ = sum / n;
}

// Null texts become empty. A URL added twice makes two entries, but FindServer returns the first,
// so results are credited there.
void ServerList::AddServer(const char* url, const char* host, int32_t window) {
  ServerEntry entry;
  entry.url = url ? url : "";
  entry.responseTime = MovingAverage(window);
  entry.speed = MovingAverage(window);
  entry.host = host ? host : "";
  Lock::ScopedLock hold(mutex_);
  servers_.push_back(std::move(entry));
}

// The caller holds the list's lock for as long as it uses the iterator.
std::vector<ServerEntry>::iterator ServerList::FindServer(const std::string& url) {
  return std::find_if(servers_.begin(), servers_.end(), [&](const ServerEntry& e) { return e.url == url; });
}

void ServerList::RaiseBestSpeed(double speed) { bestSpeed_ = std::max(bestSpeed_, speed); }

void ServerList::SetTimeoutMs(double ms) {
  Lock::ScopedLock hold(mutex_);
  timeoutMs_ = ms;
}

size_t ServerList::Size() {
  Lock::ScopedLock hold(mutex_);
  return servers_.size();
}

// With a limit of 1000 ms, a mean of 250 ms, no failures or timeouts and half the best speed: 85 x
// 1.1 x 1.1 x 0.6 = 61.71. Returning early for an untried server also avoids dividing by zero
// attempts.
double ServerList::ScoreServer(double bestSpeed, double timeoutMs, const ServerEntry& entry) {
  if (entry.attempts == 0) return 146.41000000000008;  // 100 x 1.1^4: every factor at its best
  double limitNs = timeoutMs * 1000000;
  double mean = entry.responseTime.Mean();
  // A mean above the limit counts as the limit, so this factor does not fall below about 10.
  double r = limitNs >= mean ? mean / limitNs : 1.0;
  double s = (1.1 - r) * 100;
  s *= 1.1 - entry.failures / entry.attempts;
  s *= 1.1 - entry.timeouts / entry.attempts;
  double speed = entry.speed.Mean();
  // A server with no speed yet is rated like the fastest one, so it still gets its turn.
  double factor = speed == 0 ? 1.1 : bestSpeed == 0 ? 0.1 : speed / bestSpeed + 0.1;
  return s * factor;
}

// The higher product sorts first: priority 50 with 146.41 gives 7320.5 and beats priority 90 with
// 61.71, which gives 5553.9.
bool ServerList::CompareServers(double bestSpeed, double timeoutMs, const ServerEntry& a, const ServerEntry& b) {
  return a.priority * ScoreServer(bestSpeed, timeoutMs, a) > b.priority * ScoreServer(bestSpeed, timeoutMs, b);
}

void ServerList::ShufflePriorities(ServerList* list) {
  // If the lock is taken, the shuffle is skipped and the present order serves.
  if (!list || pthread_mutex_trylock(list->mutex_.Native()) != 0) return;
  // Drawn once per entry before sorting; drawing inside the comparison would give std::sort an
  // inconsistent order.
  for (ServerEntry& entry : list->servers_) entry.priority = DrawPriority();
  double best = list->bestSpeed_, timeout = list->timeoutMs_;
  std::sort(list->servers_.begin(), list->servers_.end(),
            [&](const ServerEntry& a, const ServerEntry& b) { return CompareServers(best, timeout, a, b); });
  list->mutex_.Unlock();
}

namespace Testing {
// Shows no effect while a priority source is set, since DrawPriority prefers that.
void SeedPriorities(uint32_t seed) {
  std::lock_guard<std::mutex> hold(randomMutex);
  random.seed(seed);
}

// Null brings the generator back.
void SetPrioritySource(int32_t (*source)()) {
  std::lock_guard<std::mutex> hold(randomMutex);
  prioritySource = source;
}
}  // namespace Testing

}  // namespace Corvanta::URL
