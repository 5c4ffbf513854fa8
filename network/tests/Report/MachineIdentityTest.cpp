/*
 * Checks how the machine identity is derived, from the raw sources to the digest. The first test
 * lays out the 296-byte block by hand and compares the results with the system's sha1sum, so the
 * code under test does not supply its own expectation. The others take single parts of the block:
 * the host name, the choice of Ethernet address and the volume date's encoding. Sources are
 * replaced with fixed ones, except in the last test, which reads the real machine's volume date.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Corvanta/Network/Report.h"
#include "Corvanta/Network/Test/ReportTesting.h"
#include "Corvanta/Test/TempDir.h"
#include "Report/ReportInternal.h"
#include "Report/ReportTestSupport.h"

namespace Corvanta::Report {
namespace {
using Fixture::FixedSources;
using Fixture::ReportTest;
using Testing::EthernetInterface;

// sha1sum's answer for a file, as bytes.
std::vector<uint8_t> Sha1Sum(const std::string& path) {
  // Stays empty if the command cannot be started or prints nothing; the caller's check for 20
  // bytes then stops the test.
  std::vector<uint8_t> digest;
  FILE* pipe = popen(("sha1sum '" + path + "'").c_str(), "r");
  if (!pipe) return digest;
  // Forty hex digits and the terminator. sha1sum prints the digest before the file name, so
  // reading one word is enough.
  char hex[41] = {};
  if (std::fscanf(pipe, "%40s", hex) == 1) {
    for (int i = 0; i < 20; ++i) digest.push_back(uint8_t(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16)));
  }
  pclose(pipe);
  return digest;
}

TEST_F(ReportTest, TheIdentityIsTheSha1OfTheMachinesBlock) {
  // The block as the layout gives it, written by hand.
  uint8_t block[296] = {};
  // These sources repeat the values of FixedSources and must change with them. The name takes 12
  // bytes and the rest of its 256 stays zero.
  std::memcpy(block, "gravok-build", 12);
  const uint8_t mac[6] = {0x00, 0x1b, 0x63, 0x84, 0x45, 0xe6};
  // The address ends at byte 262; bytes 262 and 263 stay zero so that the processor words begin at
  // 264.
  std::memcpy(block + 256, mac, 6);
  const uint32_t cpu[4] = {1, System::kFeatureSSE | System::kFeatureSSE2, 4, 8};
  std::memcpy(block + 264, cpu, 16);
  const uint64_t memory = uint64_t(16) << 30, date = 0x0123456789ABCDEFull;
  std::memcpy(block + 280, &memory, 8);
  std::memcpy(block + 288, &date, 8);
  Corvanta::Test::TempDir temp;
  const std::string path = temp.WriteFile("block", std::string(reinterpret_cast<char*>(block), sizeof block));
  const std::vector<uint8_t> expected = Sha1Sum(path);
  ASSERT_EQ(expected.size(), 20u);

  uint8_t identity[16];
  EXPECT_TRUE(GetMachineIdentity(identity));
  // The identity is the first 16 of the digest's 20 bytes.
  EXPECT_EQ(std::vector<uint8_t>(identity, identity + 16), std::vector<uint8_t>(expected.begin(), expected.begin() + 16));
  // The peer id comes from the same digest: its first 10 bytes in hex make 20 characters.
  EXPECT_EQ(Tracker::GetPeerId(), Tracker::HexString(expected.data(), 10));
}

TEST_F(ReportTest, AHostNameThatCannotBeReadIsUnknown) {
  Testing::IdentitySources sources = FixedSources();
  sources.hostName = [](char* name, size_t) {
    std::memcpy(name, "partial", 7);  // what a failed read may leave
    return false;
  };
  uint8_t block[Internal::kIdentityBlockSize];
  Internal::FillIdentityBlock(sources, block);
  EXPECT_STREQ(reinterpret_cast<char*>(block), "<unknown>");
  // "<unknown>" and its terminator fill bytes 0 to 9. The array starts uninitialised, so a zero at
  // byte 10 has to come from FillIdentityBlock clearing the remainder.
  EXPECT_EQ(block[10], 0);
}

// The order of choice is the first non-loopback interface by name with a nonzero address, then the
// database's localhost, then random bytes. "enp3s0" sorts before "eth1", so it wins although it is
// listed second; 0xAA is what the fixed random source writes.
TEST_F(ReportTest, ThePrimaryEthernetAddress) {
  const EthernetInterface lo{"lo", true, {1, 2, 3, 4, 5, 6}};
  const EthernetInterface zero{"eth0", false, {}};
  const EthernetInterface eth1{"eth1", false, {0x11, 0, 0, 0, 0, 1}};
  const EthernetInterface enp{"enp3s0", false, {0x22, 0, 0, 0, 0, 2}};
  struct Case {
    const char* name;
    std::vector<EthernetInterface> interfaces;
    bool localhost;  // the database knows "localhost"
    uint8_t expected[6];
  } cases[] = {
      {"the first by name", {eth1, enp, lo}, false, {0x22, 0, 0, 0, 0, 2}},
      {"a zero address is passed over", {zero, eth1}, false, {0x11, 0, 0, 0, 0, 1}},
      {"loopback only: the database's localhost", {lo}, true, {0x33, 0, 0, 0, 0, 3}},
      {"nothing: random bytes", {zero}, false, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::IdentitySources sources = FixedSources();
    // Capturing the case by reference works because the address is asked for within the same
    // iteration.
    sources.interfaces = [&] { return c.interfaces; };
    const bool localhost = c.localhost;
    sources.localhostAddress = [localhost](uint8_t* address) {
      const uint8_t known[6] = {0x33, 0, 0, 0, 0, 3};
      if (localhost) std::memcpy(address, known, 6);
      return localhost;
    };
    Testing::SetIdentitySources(&sources);
    uint8_t address[6];
    GetPrimaryMACAddress(address);
    EXPECT_EQ(std::vector<uint8_t>(address, address + 6), std::vector<uint8_t>(c.expected, c.expected + 6));
  }
}

// The seconds count from 1904, which lies 2082844800 s before 1970, and earlier dates become 0.
// For 2000, 946684800 + 2082844800 = 3029529600 fits the low seconds, and half a second is 32768
// of 65536. In the last case the sum is exactly 2^32, so the low seconds are 0 and the high
// seconds 1, which gives the value 1.
TEST_F(ReportTest, TheVolumesDateAsThePlatformsRecord) {
  if (std::endian::native == std::endian::big) GTEST_SKIP() << "the expectations are the little-endian reading";
  // Little-endian: bytes 0-1 the high seconds, 2-5 the low seconds, 6-7 the fraction.
  struct Case {
    const char* name;
    int64_t posix;
    uint32_t nanoseconds;
    uint64_t expected;
  } cases[] = {
      {"1904", -2082844800, 0, 0},
      {"before 1904", -2082844801, 0, 0},
      {"1970", 0, 0, uint64_t(2082844800) << 16},
      {"2000 and a half second", 946684800, 500000000, (uint64_t(32768) << 48) | (uint64_t(3029529600u) << 16)},
      {"past 32 bits of seconds", 2212122496, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Internal::EncodeDateRecord(c.posix, c.nanoseconds), c.expected);
  }
}

// Where the file system keeps a birth time, it is the volume's and it lies in the past.
TEST_F(ReportTest, TheMachinesVolumeDateIsNoneOrAPastDate) {
  const uint64_t value = Internal::MachineVolumeCreationDate();
  if (value == 0) GTEST_SKIP() << "the file system keeps no birth time";
  if (std::endian::native == std::endian::big) GTEST_SKIP() << "decoded below as the little-endian reading";
  // Undoes the record's layout: the lowest 16 bits are the high seconds, the next 32 the low
  // seconds; the fraction is dropped.
  const uint64_t seconds1904 = ((value & 0xFFFF) << 32) | ((value >> 16) & 0xFFFFFFFF);
  // The subtraction is unsigned: a date before 1970 would wrap to a huge number and fail the upper
  // bound as well.
  const uint64_t posix = seconds1904 - 2082844800;
  EXPECT_GE(seconds1904, 2082844800u);  // an image made without a clock says 1970
  EXPECT_LE(posix, uint64_t(std::time(nullptr)));
}

}  // namespace
}  // namespace Corvanta::Report
