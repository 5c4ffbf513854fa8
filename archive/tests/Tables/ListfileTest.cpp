// Listfile names: splitting the text into lines, and the walk that adds the special names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tables/Listfile.h"

using namespace Corvanta::Varko;

namespace {

// Copies the names out as strings, because the pool that holds them ends with this function.
std::vector<std::string> Names(const std::string& text) {
  NamePool pool;
  EXPECT_TRUE(SetListfileText(&pool, text.data(), text.size()));
  return std::vector<std::string>(pool.names.begin(), pool.names.end());
}

// The cases fix exact results, odd ones included. A name counts only once its line has ended, so
// "a\nb" gives just "a"; a list whose last line lacks a line end loses that name.
TEST(TablesListfile, SplitsAtEveryLineEnd) {
  using List = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string text;
    List names;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"LF LF ends one name", "a\n\nb\n", {"a", "b"}},
      {"an unfinished last line is not taken", "a\nb", {"a"}},
      {"a leading line end gives an empty name", "\nx\n", {"", "x"}},
      {"an empty CR LF line gives a name of one CR", "a\r\n\r\nb\r\n", {"a", "\r", "b"}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Names(c.text), c.names);
  }
}

// A name is special if its last path part is a special name, whatever the letter case and with
// either separator, so "(patch_metadata)x" is not. After the text come the special names it
// lacked: "(LISTFILE)" was there, so only "(attributes)" and "(signature)" follow.
// "(patch_metadata)" is recognised but not added.
TEST(TablesListfile, WalkReturnsEverySpecialNameOnce) {
  NamePool pool;
  const std::string text = "a.txt\r\n(LISTFILE)\r\nSub\\(patch_metadata)\r\n(patch_metadata)x\r\nb/(patch_metadata)\r\n";
  ASSERT_TRUE(SetListfileText(&pool, text.data(), text.size()));
  ListfileWalk walk(&pool);
  std::vector<std::pair<std::string, bool>> seen;
  const char* name;
  bool special;
  while (ListfileNextName(&walk, &name, &special)) seen.emplace_back(name, special);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"a.txt", false}, {"(LISTFILE)", true},   {"Sub\\(patch_metadata)", true}, {"(patch_metadata)x", false},
      {"b/(patch_metadata)", true}, {"(attributes)", true}, {"(signature)", true},
  };
  EXPECT_EQ(seen, expected);

  // A walk without a pool is allowed and gives just the three added names, now including
  // "(listfile)".
  ListfileWalk none(nullptr);
  seen.clear();
  while (ListfileNextName(&none, &name, &special)) seen.emplace_back(name, special);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"(listfile)", true}, {"(attributes)", true}, {"(signature)", true}}));
}

}  // namespace
