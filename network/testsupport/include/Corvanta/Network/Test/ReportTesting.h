// Test hooks of the usage report, defined by the network library: the machine identity's sources
// and a reset of the report's process-wide state.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/System.h"

namespace Corvanta::Report::Testing {

// One network interface as the identity's address search sees it.
struct EthernetInterface {
  std::string name;
  bool loopback = false;
  uint8_t address[6] = {};
};

// Where the machine identity comes from; each source can be replaced on its own.
struct IdentitySources {
  // Fills the 256-byte field; false when the name cannot be read ("<unknown>" is used).
  std::function<bool(char* name, size_t size)> hostName;
  // The interfaces with a 6-byte link-layer address, in any order.
  std::function<std::vector<EthernetInterface>()> interfaces;
  // The address the system's Ethernet-address database gives for "localhost"; false when none.
  std::function<bool(uint8_t address[6])> localhostAddress;
  std::function<void(uint8_t* bytes, size_t count)> randomBytes;
  std::function<bool(System::CpuInfo* info)> cpuInfo;
  std::function<uint64_t()> physicalMemory;
  std::function<uint64_t()> volumeCreationDate;
};

// The machine's own sources.
IdentitySources MachineSources();
// Replaces the sources until the next call (copied); null puts the machine's back.
void SetIdentitySources(const IdentitySources* sources);

// Empties the registry, switches sending off, clears the clock, the tracker's settings and the
// cached peer identifier and key.
void ResetReport();
// Seeds the generator of the key's digits.
void SeedKey(uint32_t seed);
// Forgets the key, so that the next GetKey draws a new one.
void ForgetKey();
// The statistics ReportV2::Send would announce now.
std::string Statistics();

}  // namespace Corvanta::Report::Testing
