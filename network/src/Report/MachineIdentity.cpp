// The machine identity: the SHA-1 of a block of the machine's facts, its first 16 bytes.
#include <cstring>

#include "Corvanta/Crypto.h"
#include "Report/ReportInternal.h"

namespace Corvanta::Report {
namespace {
// Layout of the 296-byte block: name at 0 to 255, address at 256 to 261, four CPU words at 264 to
// 279, memory at 280 and date at 288. Moving a field changes the digest, and with it the machine's
// identity.
constexpr size_t kHostNameBytes = 256;
constexpr size_t kAddressOffset = 256;
constexpr size_t kCpuOffset = 264;
constexpr size_t kMemoryOffset = 280;
constexpr size_t kDateOffset = 288;
}  // namespace

void Internal::FillIdentityBlock(const Testing::IdentitySources& sources, uint8_t block[kIdentityBlockSize]) {
  // The digest covers the whole block, so bytes nobody writes must be zero: the two after the
  // address, and the CPU words when cpuInfo fails.
  std::memset(block, 0, kIdentityBlockSize);
  char* name = reinterpret_cast<char*>(block);
  if (!sources.hostName(name, kHostNameBytes)) {
    static const char unknown[] = "<unknown>";
    // Clears whatever a failed hostName left behind, so that it cannot reach the digest.
    std::memset(name, 0, kHostNameBytes);
    std::memcpy(name, unknown, sizeof unknown);
  }
  uint8_t address[6];
  // If this falls back to random bytes, two calls give two different identities.
  PrimaryMACAddress(sources, address);
  std::memcpy(block + kAddressOffset, address, 6);
  System::CpuInfo cpu{};
  if (sources.cpuInfo(&cpu)) {
    const uint32_t fields[4] = {cpu.one, cpu.features, cpu.physicalProcessors, cpu.logicalProcessors};
    std::memcpy(block + kCpuOffset, fields, sizeof fields);
  }
  const uint64_t memory = sources.physicalMemory();
  std::memcpy(block + kMemoryOffset, &memory, sizeof memory);
  const uint64_t date = sources.volumeCreationDate();
  std::memcpy(block + kDateOffset, &date, sizeof date);
}

bool GetMachineIdentity(uint8_t identity[16]) {
  uint8_t block[Internal::kIdentityBlockSize];
  Internal::FillIdentityBlock(Internal::CurrentSources(), block);
  uint8_t digest[20];
  Crypto::Sha1Digest(digest, block, sizeof block);
  std::memcpy(identity, digest, 16);
  return true;
}

}  // namespace Corvanta::Report
