// Shared internals of the usage report: the registry with its lock, the tracker's reset, and the
// machine identity's pieces.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Network/Report.h"
#include "Corvanta/Network/Test/ReportTesting.h"

namespace Corvanta::Report::Internal {

// The report values, the sending flag and the report clock, under one lock: an error report
// changes several of them as one step while other threads set stages.
struct Registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<ReportV2::LogData>> entries;  // GUARDED_BY(mutex)
  bool sending = false;                                     // GUARDED_BY(mutex)
  uint32_t clock = 0;                                       // GUARDED_BY(mutex)
};
Registry& GetRegistry();

// With the registry's lock held: replace-and-append, remove, and the statistics of an announce
// (Tracker::BuildStats, then ",name=value" for every entry, each value escaped).
void SetLocked(Registry& registry, std::unique_ptr<ReportV2::LogData> entry);
void RemoveLocked(Registry& registry, const std::string& name);
std::string StatsLocked(const Registry& registry);
void ResetRegistry();

// The report clock's "now": whole seconds of the monotonic clock.
uint32_t Now();

// Forgets the tracker's settings and its cached peer identifier and key.
void ResetTracker();
void SeedKey(uint32_t seed);
void ForgetKey();

// The sources in force (a copy, so that a test may replace them meanwhile).
Testing::IdentitySources CurrentSources();
constexpr size_t kIdentityBlockSize = 296;
// The block whose digest is the identity.
void FillIdentityBlock(const Testing::IdentitySources& sources, uint8_t block[kIdentityBlockSize]);
// The first interface other than loopback, by name, with a non-zero address; false when none.
bool PickPrimaryMAC(std::vector<Testing::EthernetInterface> interfaces, uint8_t address[6]);
// GetPrimaryMACAddress from these sources.
void PrimaryMACAddress(const Testing::IdentitySources& sources, uint8_t address[6]);
// The machine's own source of GetVolumeCreationDate.
uint64_t MachineVolumeCreationDate();
// POSIX seconds and nanoseconds as the platform's date record (seconds since 1904, 1/65536
// fractions) read as one uint64 in the machine's byte order; 0 before 1904.
uint64_t EncodeDateRecord(int64_t posixSeconds, uint32_t nanoseconds);

}  // namespace Corvanta::Report::Internal
