// The primary Ethernet address: the first interface other than loopback, by name, with a
// non-zero address; else the address the system gives for "localhost"; else random bytes.
#include <algorithm>
#include <cstring>

#include "Report/ReportInternal.h"

namespace Corvanta::Report {

bool Internal::PickPrimaryMAC(std::vector<Testing::EthernetInterface> interfaces, uint8_t address[6]) {
  std::sort(interfaces.begin(), interfaces.end(),
            [](const Testing::EthernetInterface& a, const Testing::EthernetInterface& b) { return a.name < b.name; });
  static const uint8_t zero[6] = {};
  for (const Testing::EthernetInterface& interface : interfaces) {
    if (interface.loopback || std::memcmp(interface.address, zero, 6) == 0) continue;
    std::memcpy(address, interface.address, 6);
    return true;
  }
  return false;
}

void Internal::PrimaryMACAddress(const Testing::IdentitySources& sources, uint8_t address[6]) {
  if (PickPrimaryMAC(sources.interfaces(), address)) return;
  if (sources.localhostAddress(address)) return;
  sources.randomBytes(address, 6);
}

void GetPrimaryMACAddress(uint8_t address[6]) { Internal::PrimaryMACAddress(Internal::CurrentSources(), address); }

}  // namespace Corvanta::Report
