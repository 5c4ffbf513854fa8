/*
 * Checks the text the tracker produces without sending anything: the two announce URLs, the
 * escaping of values, hex output and the random key. Statistics escapes each value and returns a
 * ready "&stats=" parameter, which BuildAnnounceUrl appends to the started URL.
 */
#include <gtest/gtest.h>

#include <set>

#include "Corvanta/Network/Report.h"
#include "Corvanta/Network/Test/ReportTesting.h"
#include "Report/ReportTestSupport.h"

namespace Corvanta::Report {
namespace {
using Fixture::ReportTest;

TEST_F(ReportTest, TheAnnounceUrls) {
  Tracker::SetAnnounceUrl("http://collector.example/announce");
  Tracker::SetStatsTexts("Gravok II", "1.0", "enUS");
  ReportStatus(false, true);
  ReportStartTiming(7);
  const std::string stats = Testing::Statistics();
  const std::string peer = Tracker::GetPeerId();
  const std::string key = Tracker::GetKey();
  ASSERT_EQ(peer.size(), 20u);
  ASSERT_EQ(key.size(), 8u);
  const std::string common = "http://collector.example/announce?info_hash=DOTRYREALMOFDUNMARCH&peer_id=" + peer +
                             "&key=" + key + "&port=3724&uploaded=0";
  EXPECT_EQ(Tracker::BuildAnnounceUrl(stats, true),
            common + "&downloaded=0&left=1&event=started&stats=app=Gravok%20II,ver=1.0,lang=enUS,sta=2,stg=init");
  // The statistics are passed here too, but the stopped URL leaves them out.
  EXPECT_EQ(Tracker::BuildAnnounceUrl(stats, false), common + "&downloaded=1&left=0&event=stopped");
}

// Letters, digits and the four marks stay; any other byte becomes '%' and two uppercase hex
// digits. An existing '%' is escaped again, so "%41" decodes once to "%41" and not to "A". The
// zero byte needs a string with an explicit length, since a literal alone would end there.
TEST_F(ReportTest, TheTrackersEscaping) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* escaped;
  } cases[] = {
      {"letters and digits", "azAZ09", "azAZ09"},
      {"the four kept marks", "-./_", "-./_"},
      {"a blank", "Gravok II", "Gravok%20II"},
      {"marks a URL keeps", "~!*'()", "%7E%21%2A%27%28%29"},
      {"a byte above 127", "\xE9", "%E9"},
      {"a zero byte", std::string("a\0b", 3), "a%00b"},
      {"an escape already written", "%41", "%2541"},
      {"the delimiters of entries and parameters", "a&b#c=d,e", "a%26b%23c%3Dd%2Ce"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tracker::UrlEscape(c.bytes), c.escaped);
  }
  EXPECT_EQ(Tracker::HexByte(0x0F), "0F");
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  EXPECT_EQ(Tracker::HexString(bytes, 3), "00AB7F");
}

// The announce keeps each value whole: an error text naming a file cannot add parameters, end
// the URL at a '#' or add entries to the statistics.
TEST_F(ReportTest, EachValueOfTheStatisticsIsEscaped) {
  // A raw '+' in a query is often read as a blank, hence %2B. The '=' and ',' between entries stay
  // raw; only those inside a value are escaped.
  Tracker::SetStatsTexts("Gravok II", "1.0+beta", "enUS");
  ReportV2::SetString("err", "a&b#c=d,e");
  EXPECT_EQ(Testing::Statistics(), "&stats=app=Gravok%20II,ver=1.0%2Bbeta,lang=enUS,err=a%26b%23c%3Dd%2Ce");
}

TEST_F(ReportTest, TheKeyHoldsTheDigits0To8AndIsDrawnOnce) {
  // The fixed seed makes the draws, and with them the check for all nine digits, repeatable.
  Testing::SeedKey(1);
  std::set<char> seen;
  for (int i = 0; i < 200; ++i) {
    // Without this GetKey would return the same key in every round, as the second call below
    // confirms.
    Testing::ForgetKey();
    const std::string key = Tracker::GetKey();
    ASSERT_EQ(key.size(), 8u);
    for (char c : key) {
      ASSERT_GE(c, '0');
      ASSERT_LE(c, '8');
      seen.insert(c);
    }
    EXPECT_EQ(Tracker::GetKey(), key);
  }
  // 200 keys of 8 digits give 1600 draws, enough for each digit from 0 to 8 to turn up.
  EXPECT_EQ(seen.size(), 9u);
}

}  // namespace
}  // namespace Corvanta::Report
