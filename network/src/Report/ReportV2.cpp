// The registry of report values: an ordered list of named values, replaced by name, sent as the
// statistics of an announce.
#include <algorithm>

#include "Report/ReportInternal.h"

namespace Corvanta::Report {
namespace Internal {
namespace {
// Linear search; the caller holds the registry's lock. SetLocked keeps names unique, so the first
// match is the sole one.
auto Find(Registry& registry, const std::string& name) {
  return std::find_if(registry.entries.begin(), registry.entries.end(),
                      [&](const std::unique_ptr<ReportV2::LogData>& entry) { return entry->GetName() == name; });
}

// "name=value" with the value escaped; the names are ours and contain no '='.
std::string Escaped(const std::string& formatted) {
  // The first '=' is the separator, so any later one belongs to the value and is escaped. "err=a
  // b" becomes "err=a%20b", and a comma in a value cannot pass for the one between entries.
  size_t equals = formatted.find('=');
  if (equals == std::string::npos) return Tracker::UrlEscape(formatted);
  return formatted.substr(0, equals + 1) + Tracker::UrlEscape(formatted.data() + equals + 1, formatted.size() - equals - 1);
}
}  // namespace

// Built on the first call, which C++ makes safe between threads, and shared by every caller.
Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

void SetLocked(Registry& registry, std::unique_ptr<ReportV2::LogData> entry) {
  // Removing and then appending moves a replaced value to the end: with stg, sta in the list,
  // setting stg again gives sta, stg. The name is read before the entry is moved from.
  RemoveLocked(registry, entry->GetName());
  registry.entries.push_back(std::move(entry));
}

void RemoveLocked(Registry& registry, const std::string& name) {
  // A name that is not there is no error; the list stays as it is.
  auto it = Find(registry, name);
  if (it != registry.entries.end()) registry.entries.erase(it);
}

std::string StatsLocked(const Registry& registry) {
  // BuildStats takes the tracker's settings lock while the registry's is held. That fixes the
  // order, registry first, so code holding the settings lock must not ask for the registry's.
  std::string stats = Tracker::BuildStats();
  for (const auto& entry : registry.entries) stats += "," + Escaped(entry->Format());
  return stats;
}

// Takes the lock itself, and std::mutex is not recursive, so a caller must not hold it.
void ResetRegistry() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  registry.entries.clear();
  registry.sending = false;
  registry.clock = 0;
}
}  // namespace Internal

namespace ReportV2 {
namespace {
// T is deduced from the setter's argument and picks the matching TrackerData format.
template <typename T>
void Set(const std::string& name, T value) {
  Internal::Registry& registry = Internal::GetRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  Internal::SetLocked(registry, std::make_unique<TrackerData<T>>(name, std::move(value)));
}
}  // namespace

void SetInt(const std::string& name, int32_t value) { Set(name, value); }
void SetInt64(const std::string& name, int64_t value) { Set(name, value); }
void SetString(const std::string& name, const std::string& value) { Set(name, value); }

void Remove(const std::string& name) {
  Internal::Registry& registry = Internal::GetRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  Internal::RemoveLocked(registry, name);
}

void Clear() {
  Internal::Registry& registry = Internal::GetRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  // Unlike ResetRegistry, this leaves the report clock running. Sending stays off until it is
  // enabled again.
  registry.entries.clear();
  registry.sending = false;
}

void Send() {
  std::string stats;
  {
    Internal::Registry& registry = Internal::GetRegistry();
    std::lock_guard<std::mutex> hold(registry.mutex);
    if (!registry.sending) return;
    // The text is a copy, so the announce below can wait on the network with the lock released.
    stats = Internal::StatsLocked(registry);
  }
  Tracker::Announce(stats);
}

void SetSendingEnabled(bool enabled) {
  Internal::Registry& registry = Internal::GetRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  registry.sending = enabled;
}

bool IsSendingEnabled() {
  Internal::Registry& registry = Internal::GetRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  return registry.sending;
}

// Values as formatted, not escaped, in the order an announce would carry them.
std::vector<std::string> Entries() {
  Internal::Registry& registry = Internal::GetRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  std::vector<std::string> out;
  for (const auto& entry : registry.entries) out.push_back(entry->Format());
  return out;
}

}  // namespace ReportV2
}  // namespace Corvanta::Report
