// The report tests' fixture: the report's process-wide state reset around each test, fixed
// identity sources, and the statistics of announces as a collector received them.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Network/Report.h"
#include "Corvanta/Network/Test/ReportTesting.h"
#include "Corvanta/Network/Test/TestServer.h"

namespace Corvanta::Report::Fixture {

// A machine with every source fixed.
inline Testing::IdentitySources FixedSources() {
  Testing::IdentitySources s;
  s.hostName = [](char* name, size_t size) {
    std::strncpy(name, "gravok-build", size);
    return true;
  };
  s.interfaces = [] {
    Testing::EthernetInterface lo{"lo", true, {1, 1, 1, 1, 1, 1}};
    Testing::EthernetInterface eth{"eth0", false, {0x00, 0x1b, 0x63, 0x84, 0x45, 0xe6}};
    return std::vector<Testing::EthernetInterface>{lo, eth};
  };
  s.localhostAddress = [](uint8_t*) { return false; };
  s.randomBytes = [](uint8_t* bytes, size_t count) { std::memset(bytes, 0xAA, count); };
  s.cpuInfo = [](System::CpuInfo* info) {
    *info = {};
    info->one = 1;
    info->features = System::kFeatureSSE | System::kFeatureSSE2;
    info->physicalProcessors = 4;
    info->logicalProcessors = 8;
    return true;
  };
  s.physicalMemory = [] { return uint64_t(16) << 30; };
  s.volumeCreationDate = [] { return uint64_t(0x0123456789ABCDEFull); };
  return s;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Testing::ResetReport();
    Testing::IdentitySources sources = FixedSources();
    Testing::SetIdentitySources(&sources);
  }
  void TearDown() override {
    Testing::ResetReport();
    Testing::SetIdentitySources(nullptr);
  }
};

// The query parameters of a request target, split at '&', undecoded.
inline std::vector<std::string> QueryParameters(const std::string& target) {
  std::vector<std::string> out;
  size_t at = target.find('?');
  if (at == std::string::npos) return out;
  ++at;
  for (;;) {
    size_t amp = target.find('&', at);
    out.push_back(target.substr(at, amp == std::string::npos ? std::string::npos : amp - at));
    if (amp == std::string::npos) return out;
    at = amp + 1;
  }
}

// The stats parameter of a request target, percent-decoded once ("" when absent).
inline std::string DecodedStats(const std::string& target) {
  for (const std::string& p : QueryParameters(target)) {
    if (p.rfind("stats=", 0) != 0) continue;
    std::string out;
    for (size_t i = 6; i < p.size(); ++i) {
      if (p[i] == '%' && i + 2 < p.size()) {
        out += char(std::stoi(p.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += p[i];
      }
    }
    return out;
  }
  return "";
}

}  // namespace Corvanta::Report::Fixture
