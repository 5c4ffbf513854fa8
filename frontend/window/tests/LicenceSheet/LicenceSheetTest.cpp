// The licence sheet on the fake backend: clicks and keys injected while its modal loop runs.
#include "Corvanta/Frontend/Window/LicenceSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Sheets/SheetFixtures.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Platform/Test/DesktopTesting.h"
#include "Corvanta/Test/TempDir.h"
#include "FixedTypeface.h"
#include "SheetScript.h"

namespace Corvanta::Frontend::Window {
namespace {

using Test::Event;
using Test::Key;
using Test::KeyEvent;
using Test::MouseAt;
using Test::SheetWindow;

// RecordAnswer is a free function with no fixture to write to, so the answers live at namespace
// scope. They outlast a test, which is why SetUp empties them. The first button answers 1, the
// second 2.
std::vector<int32_t> answers;
void RecordAnswer(int32_t button) { answers.push_back(button); }

// Show returns only once the sheet has been answered, so each test builds its SheetScript first
// and hands it the steps to run meanwhile. What a step injects is looked at in the next step or
// after Show.
class WindowLicenceSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    answers.clear();
    Installer::InstallerLocalization.Set("ScrollToEnd", "Scroll to the end");
    Installer::InstallerLocalization.Set("ConfirmAgreement", "Agree?");
    // Addresses are noted instead of being opened on the desktop. The function captures the
    // fixture, so TearDown must take it away again before the fixture goes.
    Platform::Testing::SetAddressOpener([this](const std::string& address) {
      opened.push_back(address);
      return true;
    });
  }
  void TearDown() override {
    Platform::Testing::SetAddressOpener({});
    // The localization table is global: texts set by one test would otherwise show up in the next.
    Installer::InstallerLocalization.ResetToDefaults();
  }

  // A document of many paragraphs, far longer than the view.
  std::string LongDocument(const std::string& tail = "") {
    std::string html = "<h1>Licence</h1>";
    for (int i = 0; i < 80; ++i) html += "<p>Paragraph " + std::to_string(i) + " of the terms.</p>";
    return folder.WriteFile("EULA.html", html + tail);
  }
  // The middle of a control in window coordinates, shifted by dx and dy. A control's frame is
  // relative to its sheet, so the sheet's corner is added: with the sheet at x = 100 and a control
  // from 20 to 60, the point is at 100 + 40 = 140.
  Vector2I At(const SheetControl& control, int32_t dx = 0, int32_t dy = 0) {
    const RectI sheet = window.layer.SheetRect(licence.GetSheet());
    const RectI& f = control.Frame();
    return {sheet.left + (f.left + f.right) / 2 + dx, sheet.top + (f.top + f.bottom) / 2 + dy};
  }
  void Click(const SheetControl& control) { window.Click(At(control)); }
  // Drags the view's thumb by dy.
  void DragThumb(int32_t dy) {
    // The thumb's rectangle is relative to the sheet, not to the view, so the sheet's corner is
    // all that is added. The press lands two pixels inside the thumb's corner, and the release
    // happens where the move ended.
    const RectI sheet = window.layer.SheetRect(licence.GetSheet());
    const RectI thumb = licence.View().Thumb();
    const Vector2I from{sheet.left + thumb.left + 2, sheet.top + thumb.top + 2};
    window.backend.Inject(MouseAt(Event::kMouseDown, from));
    window.backend.Inject(MouseAt(Event::kMouseMove, {from.x, from.y + dy}));
    window.backend.Inject(MouseAt(Event::kMouseUp, {from.x, from.y + dy}));
  }

  Corvanta::Test::TempDir folder;
  SheetWindow window;
  FixedTypeface typeface;
  // Built from the window's layer and loop and from the typeface, so it is declared after them and
  // destroyed before them.
  LicenceSheet licence{window.layer, window.loop, typeface};
  std::vector<std::string> opened;
};

// The four looks follow the sheet from its start, past an attempt to agree too early, to the end
// of the document and back to the top. Having reached the end once is enough: at offset 0 the
// button is still enabled and the click on it answers 1.
TEST_F(WindowLicenceSheet, AgreeingWaitsForTheEndAndStaysPossibleOnceReached) {
  const std::string path = LongDocument();
  std::vector<bool> enabled;
  std::vector<std::string> hints;
  // States are collected and compared after Show, so a failure prints the whole sequence instead
  // of one step.
  auto look = [&] {
    enabled.push_back(licence.First().IsEnabled());
    hints.push_back(licence.Hint().Text());
  };
  SheetScript script(window.loop, {
                                      [&] {
                                        look();
                                        Click(licence.First());  // disabled: nothing
                                        // Return answers with the first button when that is
                                        // enabled, as the short document's test shows, so here it
                                        // must be ignored too.
                                        window.backend.Inject(KeyEvent(Key::kReturn));
                                      },
                                      [&] {
                                        look();
                                        // Far more than the thumb can travel, so the view stops at
                                        // its end.
                                        DragThumb(1000);
                                      },
                                      [&] {
                                        look();
                                        DragThumb(-1000);  // back up to the top
                                      },
                                      [&] {
                                        look();
                                        EXPECT_EQ(licence.View().Offset(), 0);
                                        Click(licence.First());
                                      },
                                  });
  licence.Show(path, "I Agree", "Decline", RecordAnswer, true);
  // Had an early click or key closed the sheet, the later steps would not have run.
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(answers, std::vector<int32_t>{1});
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(hints, (std::vector<std::string>{"Scroll to the end", "Scroll to the end", "Agree?", "Agree?"}));
  EXPECT_FALSE(licence.GetSheet().IsUp());
}

// Positive steps scroll down and negative ones up: two down and one up leave the offset at 2 *
// step - step = step.
TEST_F(WindowLicenceSheet, TheWheelOverTheViewScrollsItAndReachingTheEndEnablesAgreeing) {
  const std::string path = LongDocument();
  auto wheel = [&](Vector2I point, int32_t steps) {
    Event event = MouseAt(Event::kWheel, point);
    event.wheelSteps = steps;
    window.backend.Inject(event);
  };
  std::vector<int32_t> offsets;
  std::vector<bool> enabled;
  auto look = [&] {
    offsets.push_back(licence.View().Offset());
    enabled.push_back(licence.First().IsEnabled());
  };
  const int32_t step = ScrollingTextView::kWheelStepPixels;
  SheetScript script(window.loop, {
                                      [&] {
                                        look();
                                        wheel(At(licence.View()), 2);
                                      },
                                      [&] {
                                        look();
                                        wheel(At(licence.View()), -1);
                                        // Were these five steps taken by the view, the next look
                                        // would find 6 * step instead of step.
                                        wheel(At(licence.First()), 5);  // beside the view: nothing
                                      },
                                      [&] {
                                        look();
                                        // Keeps the end clear of the offsets reached so far, so
                                        // that a view stopped by its limit cannot pass for one
                                        // that moved by whole steps. A failed ASSERT leaves this
                                        // step's function only, not the test.
                                        ASSERT_GT(licence.View().MaxOffset(), 4 * step);
                                        // A point 100 pixels above the view's middle must still
                                        // count as over the view. The 1000 steps are cut off at
                                        // MaxOffset.
                                        wheel(At(licence.View(), 0, -100), 1000);
                                      },
                                      [&] {
                                        look();
                                        wheel(At(licence.View()), -1000);  // back to the top
                                      },
                                      [&] {
                                        look();
                                        Click(licence.First());
                                      },
                                  });
  licence.Show(path, "I Agree", "Decline", RecordAnswer, true);
  EXPECT_TRUE(script.Done());
  // The view keeps its layout after the sheet has closed, so its end can still be asked for.
  const int32_t end = licence.View().MaxOffset();
  EXPECT_EQ(offsets, (std::vector<int32_t>{0, 2 * step, step, end, 0}));
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, true, true}));
  EXPECT_EQ(answers, std::vector<int32_t>{1});
}

// With nothing to scroll, the end counts as reached from the start: the hint already asks for
// agreement and Return answers 1, although Show was told to wait.
TEST_F(WindowLicenceSheet, AShortDocumentMayBeAgreedToAtOnce) {
  const std::string path = folder.WriteFile("EULA.html", "<p>Short terms.</p>");
  SheetScript script(window.loop, {[&] {
    EXPECT_TRUE(licence.First().IsEnabled());
    EXPECT_EQ(licence.Hint().Text(), "Agree?");
    window.backend.Inject(KeyEvent(Key::kReturn));
  }});
  licence.Show(path, "I Agree", "Decline", RecordAnswer, true);
  EXPECT_EQ(answers, std::vector<int32_t>{1});
}

// The last argument of Show is false here, so even a long document can be agreed to unread. Escape
// gives the second button's answer, 2.
TEST_F(WindowLicenceSheet, WithoutWaitingTheHintIsEmptyAndEscapeDeclines) {
  const std::string path = LongDocument();
  SheetScript script(window.loop, {[&] {
    EXPECT_TRUE(licence.First().IsEnabled());
    EXPECT_EQ(licence.Hint().Text(), "");
    EXPECT_EQ(licence.First().Title(), "I Agree");
    EXPECT_EQ(licence.Second().Title(), "Decline");
    window.backend.Inject(KeyEvent(Key::kEscape));
  }});
  licence.Show(path, "I Agree", "Decline", RecordAnswer, false);
  EXPECT_EQ(answers, std::vector<int32_t>{2});
}

TEST_F(WindowLicenceSheet, LinksOpenOnlyWebAndMailAddressesAndNeighbourDocumentsInTheView) {
  // The licence in a folder below the test's: the document outside it is the test's too.
  folder.MakeFolder("Licence");
  folder.WriteFile("Licence/privacy.html", "<p>Privacy terms.</p>");
  folder.WriteFile("outside.html", "<p>Outside.</p>");
  const std::string path = folder.WriteFile(
      "Licence/EULA.html",
      "<p><a href=\"file:///etc/passwd\" target=_blank>file</a></p>"
      "<p><a href=\"https://example.org/terms\" target=_blank>web</a></p>"
      "<p><a href=\"../outside.html\">up</a></p>"
      "<p><a href=\"privacy.html\">privacy</a></p>");
  // The links' lines: 6 in, each paragraph 14 high and 7 apart.
  const auto line = [&](int32_t index) {
    const RectI sheet = window.layer.SheetRect(licence.GetSheet());
    const RectI& view = licence.View().Frame();
    return Vector2I{sheet.left + view.left + 6 + 3, sheet.top + view.top + 6 + index * 21 + 5};
  };
  std::string shownAfter;
  SheetScript script(window.loop, {
                                      [&] {
                                        // The file address and the document in the parent folder
                                        // are ignored, and the web address goes to the opener.
                                        // None of the three replaces the text, so the next step
                                        // still finds four lines.
                                        for (int32_t i = 0; i < 3; ++i) window.Click(line(i));
                                      },
                                      [&] {
                                        EXPECT_EQ(licence.View().Layout().lines.size(), 4u);  // still the licence
                                        window.Click(line(3));
                                      },
                                      [&] {
                                        const TextLayout& layout = licence.View().Layout();
                                        // Guards the access to the first line below.
                                        ASSERT_EQ(layout.lines.size(), 1u);
                                        shownAfter = layout.lines[0].pieces[0].text;
                                        window.backend.Inject(KeyEvent(Key::kEscape));
                                      },
                                  });
  licence.Show(path, "I Agree", "Decline", RecordAnswer, false);
  // A single entry also proves that neither the file address nor the two relative links were
  // passed to the opener.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/terms"});
  EXPECT_EQ(shownAfter, "Privacy terms.");
  EXPECT_EQ(answers, std::vector<int32_t>{2});
}

// A missing file gives an empty layout rather than a failure, and the sheet still comes up and
// takes an answer.
TEST_F(WindowLicenceSheet, ADocumentThatCannotBeReadLeavesTheViewEmpty) {
  SheetScript script(window.loop, {[&] {
    EXPECT_TRUE(licence.View().Layout().lines.empty());
    EXPECT_TRUE(licence.First().IsEnabled());  // nothing to scroll
    Click(licence.Second());
  }});
  licence.Show(folder.Join("missing.html"), "I Agree", "Decline", RecordAnswer, true);
  EXPECT_EQ(answers, std::vector<int32_t>{2});
}

TEST_F(WindowLicenceSheet, TheWebModeHasOneCloseButtonAndNoEscape) {
  // The ampersand does not appear in the button's title, which is expected to be plain "OK".
  Installer::InstallerLocalization.Set("OK", "&OK");
  const std::string page = folder.WriteFile("news.html", "<p>News.</p>");
  SheetScript script(window.loop, {
                                      [&] {
                                        EXPECT_TRUE(licence.InWebMode());
                                        EXPECT_EQ(licence.First().Title(), "OK");
                                        EXPECT_TRUE(licence.Second().IsHidden());
                                        EXPECT_EQ(licence.View().Layout().lines.size(), 1u);
                                        window.backend.Inject(KeyEvent(Key::kEscape));
                                      },
                                      [&] {
                                        // Escape was injected in the step before, and the sheet is
                                        // still up. Only the button closes it.
                                        EXPECT_TRUE(licence.GetSheet().IsUp());
                                        Click(licence.First());
                                      },
                                  });
  licence.ShowWeb("file://" + page);
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(licence.GetSheet().IsUp());
  // ShowWeb takes no answer function, so closing the page records nothing.
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
