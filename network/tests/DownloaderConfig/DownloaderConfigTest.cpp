/*
 * Checks how the downloader's XML configuration becomes servers, settings, thresholds and priority
 * files for one product, GRV2. Most tests pass a short document through Read and look at the
 * resulting DownloaderConfig; the others call AddPriorityFile directly, inspect the element table,
 * or copy the servers into a shared list. Except for priority files, an element counts only after
 * a version element that names the product.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Corvanta/Network/DownloaderConfig.h"

namespace Corvanta::Downloader {
namespace {

// EXPECT rather than ASSERT, because ASSERT needs a function that returns nothing. After a failed
// read the tests go on with whatever config holds.
DownloaderConfig Read(const std::string& xml) {
  DownloaderConfig config("GRV2");
  std::string error;
  EXPECT_TRUE(ReadDownloaderConfig(xml.data(), xml.size(), &config, &error)) << error;
  return config;
}

TEST(DownloaderConfigRead, ServersOfOurSectionInDocumentOrder) {
  DownloaderConfig config = Read(R"(<config>
      <server id="early" url="http://early/"/>
      <version product="GRV2"/>
      <server id="a" url="http://a/files"/>
      <server id="b" url="http://b/files/"/>
      <server url="http://no-id/"/>
      <server id="empty" url=""/>
      <server id="c" url="http://c" other="ignored"/>
    </config>)");
  ASSERT_EQ(config.Servers().size(), 3u);
  EXPECT_EQ(config.Servers()[0].id, "a");
  EXPECT_EQ(config.Servers()[0].url, "http://a/files/");
  EXPECT_EQ(config.Servers()[1].url, "http://b/files/");
  EXPECT_EQ(config.Servers()[2].id, "c");
  EXPECT_EQ(config.Servers()[2].url, "http://c/");
}

// Each "version" element decides for its own section: one of another product after ours counts
// for nothing.
TEST(DownloaderConfigRead, ASectionOfAnotherProductAfterOursIsIgnored) {
  DownloaderConfig config = Read(R"(<config>
      <version product="GRV2"/><setting name="ours" value="1"/>
      <version product="OTHER"/><setting name="theirs" value="2"/><server id="x" url="http://x/"/>
      <threshold speed="1" red="2" yellow="3"/>
      <priorityfile product="Abc" type="Full" url="http://p/0123456789abcdef0123456789ABCDEF.vrk"/>
    </config>)");
  EXPECT_EQ(config.Settings(), (std::map<std::string, std::string>{{"ours", "1"}}));
  EXPECT_TRUE(config.Servers().empty());
  EXPECT_TRUE(config.Thresholds().empty());
  // A priority file counts wherever it stands.
  EXPECT_EQ(config.PriorityFileURLs().at("abcfull"), "http://p/0123456789abcdef0123456789ABCDEF.vrk");
  // The key is product and type joined in lower case, while the digest keeps the case it has in
  // the URL.
  EXPECT_EQ(config.PriorityFileDigests().at("abcfull"), "0123456789abcdef0123456789ABCDEF");
}

// A later setting of the same name replaces the earlier one, a missing value is stored as empty,
// and a missing name drops the setting. A threshold needs all three numbers and none negative;
// zeros are accepted, and 9000000000 shows that speed needs more than 32 bits.
TEST(DownloaderConfigRead, SettingsAndThresholds) {
  DownloaderConfig config = Read(R"(<config><version product="GRV2"/>
      <setting name="a" value="1"/><setting name="a" value="2"/><setting name="b"/><setting value="lost"/>
      <threshold speed="100" red="10" yellow="50"/>
      <threshold speed="100" red="10"/>
      <threshold speed="-1" red="10" yellow="50"/>
      <threshold speed="9000000000" red="0" yellow="0"/>
      <threshold/>
    </config>)");
  EXPECT_EQ(config.Settings(), (std::map<std::string, std::string>{{"a", "2"}, {"b", ""}}));
  ASSERT_EQ(config.Thresholds().size(), 2u);
  EXPECT_EQ(config.Thresholds()[0].speed, 100);
  EXPECT_EQ(config.Thresholds()[0].red, 10);
  EXPECT_EQ(config.Thresholds()[0].yellow, 50);
  EXPECT_EQ(config.Thresholds()[1].speed, 9000000000ll);
}

// The digest is the 32 characters before the point, taken only when more than 32 precede it, so
// the row with exactly 32 has none. The key is cut to 63 characters: 60 times 'x' leaves room for
// "typ" out of "type".
TEST(DownloaderConfigPriorityFile, KeysAndDigests) {
  const std::string longProduct(60, 'X');
  struct Case {
    const char* product;
    const char* type;
    const char* url;
    const char* key;
    const char* digest;  // null: none stored
  } cases[] = {
      {"Abc", "Full", "http://p/0123456789abcdef0123456789abcdef.vrk", "abcfull", "0123456789abcdef0123456789abcdef"},
      {"Abc", "Part", "http://p/short.vrk", "abcpart", nullptr},
      {"Abc", "None", "0123456789abcdef0123456789abcdef.vrk", "abcnone", nullptr},  // 32 before the point
      {"Abc", "Dot", "no point at all", "abcdot", nullptr},
      {longProduct.c_str(), "Type", "u", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxtyp", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    DownloaderConfig config("GRV2");
    config.AddPriorityFile(c.product, c.type, c.url);
    // The URL is stored whether or not a digest could be taken from it.
    EXPECT_EQ(config.PriorityFileURLs().at(c.key), c.url);
    EXPECT_EQ(config.PriorityFileDigests().count(c.key), c.digest ? 1u : 0u);
    if (c.digest) {
      EXPECT_EQ(config.PriorityFileDigests().at(c.key), c.digest);
    }
  }
}

TEST(DownloaderConfigRead, TheTableAndItsReader) {
  const std::vector<ElementEntry>& table = ConfigElementHandlers();
  ASSERT_EQ(table.size(), 5u);
  const char* names[] = {"server", "version", "threshold", "setting", "priorityfile"};
  for (size_t i = 0; i < 5; ++i) EXPECT_STREQ(table[i].name, names[i]);
  DownloaderConfig config("GRV2");
  std::string error;
  // 16 is the full length of the text, which ends inside an unfinished element. The error has to
  // say on which line.
  EXPECT_FALSE(ReadDownloaderConfig("<config><version", 16, &config, &error));
  EXPECT_NE(error.find("line 1"), std::string::npos);
}

TEST(DownloaderConfigRead, ServersFillAListInDocumentOrder) {
  // The URLs are in reverse alphabetical order, so a list that sorted its servers would fail the
  // checks.
  DownloaderConfig config = Read(R"(<c><version product="GRV2"/><server id="1" url="http://b"/><server id="2" url="http://a/"/></c>)");
  Lock::RefPtr<URL::ServerList> list(new URL::ServerList);
  config.FillServerList(list.get());
  // Servers() is read with the list's mutex held. Declared after the list, the lock is released
  // before the reference to the list is.
  Lock::ScopedLock hold(list->Mutex());
  ASSERT_EQ(list->Servers().size(), 2u);
  EXPECT_EQ(list->Servers()[0].url, "http://b/");
  EXPECT_EQ(list->Servers()[1].url, "http://a/");
}

}  // namespace
}  // namespace Corvanta::Downloader
