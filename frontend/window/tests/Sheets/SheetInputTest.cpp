/*
 * Checks that the page gets neither input nor hover while a sheet is up, and gets both back when
 * the sheet ends. The fixture puts a page, its input view and a sheet layer on one fake backend.
 * The tests send events or run frames through the input view, then look at the labels that ran,
 * the widgets' states and the pixels on the screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/InstallerView.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "SheetFixtures.h"

namespace Corvanta::Frontend::Window {
namespace {

using namespace Test;

// A page of one widget "A" (hotkey 'A') at the window's top left, under a modeless sheet beside it.
class WindowSheetInput : public ::testing::Test {
 protected:
  WindowSheetInput() {
    Installer::SetBridge(&bridge_);
    view_.SetWindowSize({100, 100});
    ui_.SetView(&view_);
    auto widget = std::make_unique<Widget>();
    widget->type = WidgetType::kPageLink;
    widget->label = "A";
    widget->bounds = {0, 0, 10, 10};
    widget->hotkey = 'A';
    ui_.AddWidget(std::move(widget));
    auto under = std::make_unique<Widget>();  // beneath the sheet
    under->type = WidgetType::kPageLink;
    under->label = "B";
    under->bounds = {10, 30, 30, 70};
    under_ = under.get();
    ui_.AddWidget(std::move(under));
    input_.SetSheetLayer(&layer_);
    sheet_.SetBackground(Solid(60, 40, 0xFFFF0000u));
  }
  // The sheet is ended and the page cleared while the layer and the widgets still exist, and the
  // bridge is unset because bridge_ goes right after this body. Both tests have already ended the
  // sheet, so End also meets one that is down.
  ~WindowSheetInput() override {
    layer_.End(sheet_);
    ui_.ClearPage();
    Installer::SetBridge(nullptr);
  }
  void Click(Vector2I point) {
    // The backend's pointer has to move as well: a frame finds the hovered widget from it, without
    // any event.
    backend_.MoveMouse(point);
    input_.HandleEvent(MouseAt(Event::kMouseDown, point));
    input_.HandleEvent(MouseAt(Event::kMouseUp, point));
  }

  Corvanta::Test::RecordingBridge bridge_;
  FakeBackend backend_;
  RunLoop loop_{backend_};
  WindowView view_{backend_};
  InstallerUI ui_;
  SheetLayer layer_{loop_, backend_, view_};
  std::vector<std::string> ran_;
  InstallerView input_{backend_, view_, ui_, [this](Widget& widget) {
                         ran_.push_back(widget.label);
                         return true;
                       }};
  Sheet sheet_{"plain", {60, 40}};
  Widget* under_ = nullptr;
};

TEST_F(WindowSheetInput, WhileASheetIsUpThePageGetsNoInputAndKeepsComposingBeneathIt) {
  layer_.Begin(sheet_, SheetLayer::Mode::kModeless);
  Click({5, 5});
  input_.HandleEvent(TextEvent('A'));
  EXPECT_TRUE(ran_.empty());

  // B takes columns 30 to 70 and rows 10 to 30. The sheet, centred in 100, takes columns 20 to 80
  // and rows 0 to 40, so the pixel at 50, 20 belongs to both.
  ui_.InvalidateWidget(under_);  // the page composes in the sheet's place
  input_.Frame();
  ASSERT_FALSE(backend_.Presented().empty());
  EXPECT_EQ(backend_.Screen().At(50, 20), 0xFFFF0000u);

  layer_.End(sheet_);
  Click({5, 5});
  EXPECT_EQ(ran_, (std::vector<std::string>{"A"}));
  EXPECT_NE(backend_.Screen().At(50, 20), 0xFFFF0000u);  // the page composed beneath shows
}

TEST_F(WindowSheetInput, WhileASheetIsUpNoWidgetOfThePageIsHovered) {
  Widget* a = ui_.FindWidgetAt({5, 5});
  ASSERT_NE(a, nullptr);
  backend_.MoveMouse({5, 5});  // over A, beside the sheet
  input_.Frame();
  EXPECT_EQ(a->interaction_state, kInteractionOver);
  layer_.Begin(sheet_, SheetLayer::Mode::kModeless);
  // The pointer has not moved and is still over A, so it is the sheet being up that clears the
  // hover.
  input_.Frame();
  EXPECT_EQ(a->interaction_state, kInteractionNormal);
  layer_.End(sheet_);
  input_.Frame();
  EXPECT_EQ(a->interaction_state, kInteractionOver);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
