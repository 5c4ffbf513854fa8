/*
 * Steps through a ring of pages, hiding the current one before showing its neighbour; without
 * pages both directions do nothing.
 */
#include "Corvanta/Frontend/Window/TestUI.h"

namespace Corvanta::Frontend::Window {

void TestUI::Add(TestUIPage* page) { pages_.push_back(page); }  // the first one is current: 0

void TestUI::Next() {
  if (current_ >= pages_.size()) return;
  pages_[current_]->Hide();
  if (++current_ == pages_.size()) current_ = 0;
  pages_[current_]->Show();
}

void TestUI::Prev() {
  if (current_ >= pages_.size()) return;
  pages_[current_]->Hide();
  // With three pages, 0 becomes 3 and then 2.
  if (current_ == 0) current_ = pages_.size();
  --current_;
  pages_[current_]->Show();
}

}  // namespace Corvanta::Frontend::Window
