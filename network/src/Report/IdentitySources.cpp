// Where the machine identity comes from on Linux, and the tests' replacement.
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ether.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <random>

#include "Report/ReportInternal.h"

namespace Corvanta::Report {
namespace {
using Testing::EthernetInterface;
using Testing::IdentitySources;

// Supplies the raw facts for a machine identity: host name, network interfaces, random bytes,
// processor, memory and volume date. MachineSources bundles the real Linux readers as callables,
// and SetIdentitySources can put another set in their place. CurrentSources returns the
// replacement if there is one and the real set otherwise, with sourcesMutex guarding the shared
// replacement.
std::vector<EthernetInterface> LinkLayerInterfaces() {
  std::vector<EthernetInterface> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface can come without an address, and only AF_PACKET entries carry the link-layer
    // address read below.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_name) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    // Exactly 6 bytes are copied below, so links with another address length are left out.
    if (link->sll_halen != 6) continue;
    EthernetInterface interface;
    interface.name = a->ifa_name;
    interface.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    std::memcpy(interface.address, link->sll_addr, 6);
    out.push_back(std::move(interface));
  }
  freeifaddrs(list);
  return out;
}

// Looks "localhost" up in the system's ethers database. On failure the output stays untouched, so
// callers must test the result.
bool LocalhostAddress(uint8_t address[6]) {
  ether_addr found;
  if (ether_hostton("localhost", &found) != 0) return false;
  std::memcpy(address, found.ether_addr_octet, 6);
  return true;
}

void RandomBytes(uint8_t* bytes, size_t count) {
  std::random_device device;
  // Each draw gives one byte, its lowest 8 bits.
  for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(device());
}

std::mutex sourcesMutex;
std::optional<IdentitySources> replaced;  // GUARDED_BY(sourcesMutex)
}  // namespace

Testing::IdentitySources Testing::MachineSources() {
  IdentitySources sources;
  sources.hostName = [](char* name, size_t size) { return gethostname(name, size) == 0; };
  sources.interfaces = LinkLayerInterfaces;
  sources.localhostAddress = LocalhostAddress;
  sources.randomBytes = RandomBytes;
  sources.cpuInfo = [](System::CpuInfo* info) { return System::GetCpuInfo(info); };
  sources.physicalMemory = System::GetPhysicalMemory;
  sources.volumeCreationDate = Internal::MachineVolumeCreationDate;
  return sources;
}

// Keeps a copy, so the caller's object need not outlive the call. Null brings the machine's own
// sources back.
void Testing::SetIdentitySources(const IdentitySources* sources) {
  std::lock_guard<std::mutex> hold(sourcesMutex);
  if (sources)
    replaced = *sources;
  else
    replaced.reset();
}

Testing::IdentitySources Internal::CurrentSources() {
  {
    // The lock is held only while copying. The caller works on its own copy, which a later
    // SetIdentitySources does not change.
    std::lock_guard<std::mutex> hold(sourcesMutex);
    if (replaced) return *replaced;
  }
  return Testing::MachineSources();
}

}  // namespace Corvanta::Report
