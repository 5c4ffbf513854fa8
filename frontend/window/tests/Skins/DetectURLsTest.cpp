/*
 * Checks which words of a text are taken as links, where they start and end, and what address each
 * one opens. Each text goes through DetectURLs, and the start and length of a link are checked by
 * cutting the word back out of the text.
 */
#include "Corvanta/Frontend/Window/DetectURLs.h"

#include <gtest/gtest.h>

namespace Corvanta::Frontend::Window {
namespace {

TEST(WindowDetectURLs, OnlyWebFileTransferAndMailAddressesAreLinks) {
  struct Case {
    const char* name;
    const char* text;
    const char* word;  // the linked word, null: none
    const char* url;
  } cases[] = {
      {"www. ending in a comma", "See www.example.com, then", "www.example.com,", "http://www.example.com,"},
      {"a parenthesis before www.", "(www.example.com)", nullptr, nullptr},
      {"https", "at https://example.com/a?b=1#c now", "https://example.com/a?b=1#c", "https://example.com/a?b=1#c"},
      {"a scheme in capitals", "HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"},
      {"ftp", "ftp://files.example.com/x", "ftp://files.example.com/x", "ftp://files.example.com/x"},
      {"ftp. form", "ftp.example.com", "ftp.example.com", "ftp://ftp.example.com"},
      {"mailto", "write to mailto:help@example.com\n", "mailto:help@example.com", "mailto:help@example.com"},
      {"file", "the file file:///home/u/a.txt failed", nullptr, nullptr},
      {"another scheme", "javascript://x smb://server/share", nullptr, nullptr},
      {"a scheme in the middle", "see:http://example.com", nullptr, nullptr},
      {"not an address", "https://exa\"mple.com", nullptr, nullptr},
      {"a scheme alone", "http://", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.text;
    const std::vector<TextLink> links = DetectURLs(text);
    if (!c.word) {
      EXPECT_TRUE(links.empty());
      continue;
    }
    // Stops the test here if there is no link, since the lines below read the first one.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(text.substr(links[0].start, links[0].length), c.word);
    EXPECT_EQ(links[0].url, c.url);
  }
}

TEST(WindowDetectURLs, EveryLinkOfATextIsFoundInOrder) {
  const std::string text = "Cannot write /tmp/x.\nSee www.a.org or\tmailto:b@c.d";
  const std::vector<TextLink> links = DetectURLs(text);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].url, "http://www.a.org");
  EXPECT_EQ(links[1].url, "mailto:b@c.d");
  EXPECT_EQ(links[1].start, text.size() - 12);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
