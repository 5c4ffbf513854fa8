/*
 * Steps a page list forwards and backwards and checks the wrap at both ends, with pages that write
 * their shows and hides into one shared string, so the order between pages is tested too.
 */
#include "Corvanta/Frontend/Window/TestUI.h"

#include <gtest/gtest.h>

#include <string>

namespace Corvanta::Frontend::Window {
namespace {

class JournalPage final : public TestUIPage {
 public:
  JournalPage(char name, std::string& journal) : name_(name), journal_(journal) {}
  void Show() override { journal_ += std::string("+") + name_; }
  void Hide() override { journal_ += std::string("-") + name_; }

 private:
  char name_;
  std::string& journal_;
};

TEST(WindowTestUI, NextAndPrevDoNothingOnAnEmptyListAndGoRoundThreePages) {
  TestUI empty;
  empty.Next();
  empty.Prev();

  std::string journal;
  JournalPage a('a', journal), b('b', journal), c('c', journal);
  TestUI test;
  for (TestUIPage* page : {static_cast<TestUIPage*>(&a), static_cast<TestUIPage*>(&b), static_cast<TestUIPage*>(&c)})
    test.Add(page);
  test.Next();
  test.Next();
  test.Next();  // past the last: the first
  // The journal opens with "-a": adding pages showed and hid nothing, yet the first one added was
  // already current.
  EXPECT_EQ(journal, "-a+b-b+c-c+a");
  journal.clear();
  test.Prev();  // before the first: the last
  test.Prev();
  EXPECT_EQ(journal, "-a+c-c+b");
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
