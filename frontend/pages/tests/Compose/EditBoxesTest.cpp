// The edit boxes over text_entry widgets, their table, and the page's hit mask.
#include <algorithm>
#include <map>
#include <random>

#include "Corvanta/Frontend/Pages/EditField.h"
#include "Support/PagesFixture.h"
#include "Support/PixelImage.h"

namespace Corvanta::Frontend::Test {
namespace {

class PagesEditBoxes : public PagesTest {
 protected:
  // Makes a text entry whose widget bounds lie one control height above the control: {50, 10, 70,
  // 110} is 20 high and gives {30, 10, 50, 110}.
  Widget* Entry(const RectI& control, const char* symbol) {
    auto made = Make(WidgetType::kTextEntry, {control.left, control.top});
    made->native_control_size = control;
    made->bounds = {control.top - (control.bottom - control.top), control.left, control.top, control.right};
    made->bound_symbol = symbol;
    made->color = 0xFF808080u;
    return Add(std::move(made));
  }
};

TEST_F(PagesEditBoxes, TheFieldComesAtTheFirstCompositionAboveItsRectangle) {
  ui.SetBackdrop(Picture({200, 100}));
  Widget* entry = Entry({50, 10, 70, 110}, "PlayerName");
  EXPECT_EQ(entry->native_control, nullptr);
  ui.SetFullRedraw(true);
  ASSERT_TRUE(ui.ComposeFrame());
  const auto* field = dynamic_cast<const EditField*>(entry->native_control.get());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Frame(), (RectI{30, 10, 50, 110}));
  EXPECT_EQ(field->Colour(), 0xFF808080u);
  EXPECT_EQ(ui.EditBoxCount(), 1u);
  EXPECT_FALSE(ui.CreateEditBox(entry));  // one field per widget
  EXPECT_FALSE(ui.CreateEditBox(Add(WidgetType::kStaticText)));

  auto translucent = Make(WidgetType::kTextEntry);
  // Half opaque: the field's colour is expected with its alpha lowered to 0, while the opaque one
  // above kept 0xFF.
  translucent->color = 0x80808080u;
  Widget* other = Add(std::move(translucent));
  ASSERT_TRUE(ui.CreateEditBox(other));
  EXPECT_EQ(dynamic_cast<const EditField*>(other->native_control.get())->Colour(), 0x00808080u);
}

TEST_F(PagesEditBoxes, TheirTextsReachTheSymbolsAndAGoneWidgetLeavesNoEntry) {
  Widget* name = Entry({50, 10, 70, 110}, "PlayerName");
  Widget* clan = Entry({80, 10, 100, 110}, "Clan");
  ASSERT_TRUE(ui.CreateEditBox(name));
  ASSERT_TRUE(ui.CreateEditBox(clan));
  // One text is set and the other inserted into an empty field; the bytes C3 BC are the UTF-8 form
  // of "ü" and must come through unchanged.
  static_cast<EditField*>(name->native_control.get())->SetText("Gr\xC3\xBCn");
  static_cast<EditField*>(clan->native_control.get())->Insert("Reds");
  EXPECT_TRUE(ui.StoreEditBoxValues());
  EXPECT_EQ(Installer::Symbols.Expand("{PlayerName}"), "Gr\xC3\xBCn");
  EXPECT_EQ(Installer::Symbols.Expand("{Clan}"), "Reds");

  // The page goes: every widget with it, and their entries (a freed widget in the table would be
  // read by the next command).
  ui.ClearPage();
  EXPECT_EQ(ui.EditBoxCount(), 0u);
  int32_t slot = 0;
  Widget* found = nullptr;
  // An empty table must end the walk at once, and storing nothing counts as success.
  EXPECT_FALSE(ui.NextEditBox(slot, found));
  EXPECT_TRUE(ui.StoreEditBoxValues());
}

// Runs 5000 random steps on the table and on a std::map side by side. About two steps in three
// register a field, the others remove one if it is registered; the fixed seed repeats the same
// choices on each run.
TEST_F(PagesEditBoxes, TheTableAgreesWithAMap) {
  std::map<const NativeControl*, Widget*> expected;
  std::vector<std::unique_ptr<EditField>> fields;
  std::vector<std::unique_ptr<Widget>> widgets;
  for (int i = 0; i < 300; ++i) {
    fields.push_back(std::make_unique<EditField>(RectI{}, 0, nullptr, 12.0f));
    widgets.push_back(std::make_unique<Widget>());
  }
  std::mt19937 random(3);
  for (int step = 0; step < 5000; ++step) {
    const size_t i = random() % fields.size();
    const NativeControl* field = fields[i].get();
    if (random() % 3 != 0) {
      // A field already in the table must be refused; emplace likewise leaves an existing entry
      // alone, so the two stay in step.
      EXPECT_EQ(ui.RegisterEditBox(field, widgets[i].get()), !expected.count(field));
      expected.emplace(field, widgets[i].get());
    } else if (expected.count(field)) {
      // DestroyEditBox removes the field the widget holds.
      Widget* widget = expected[field];
      widget->native_control = std::move(fields[i]);
      ui.DestroyEditBox(widget);
      // The slot needs a new field because the old one was moved out. It may get the old address,
      // so the map entry has to go before a later step registers it.
      fields[i] = std::make_unique<EditField>(RectI{}, 0, nullptr, 12.0f);
      expected.erase(field);
    }
  }
  EXPECT_EQ(ui.EditBoxCount(), expected.size());
  std::vector<Widget*> inTable, inMap;
  int32_t slot = 0;
  Widget* widget = nullptr;
  while (ui.NextEditBox(slot, widget)) inTable.push_back(widget);
  for (const auto& [field, w] : expected) inMap.push_back(w);
  // The table is walked by slot and the map in pointer order of the fields, so both lists are
  // sorted before they are compared.
  std::sort(inTable.begin(), inTable.end());
  std::sort(inMap.begin(), inMap.end());
  EXPECT_EQ(inTable, inMap);
  // Every field still found: registering one again is refused.
  for (const auto& [field, w] : expected) EXPECT_FALSE(ui.RegisterEditBox(field, w));
}

TEST_F(PagesEditBoxes, TheHitMaskAtBothDepths) {
  PixelImage rgb({4, 2}, 24, 0x102030);
  // Row 1, column 1 of a picture 4 wide is pixel 5, so its first byte is at 15. At 24 bits the
  // first byte is the high one of the hit value, 0xAA2030; at 32 bits, below, it is the low one,
  // 0xFF000011.
  rgb.pixels[3 * 5 + 0] = 0xAA;  // (1, 1)
  PixelImage rgba({4, 2}, 32, 0x000000, 255);
  rgba.pixels[4 * 2 + 0] = 0x11;  // (2, 0)
  PixelImage other({4, 2}, 16, 0);
  struct Case {
    const char* name;
    Image* picture;
    uint32_t hitvalue;
    Vector2I point;
    bool inside;
  } cases[] = {
      {"24 bits inside", &rgb, 0x102030, {0, 0}, true},
      {"24 bits, another value", &rgb, 0x102030, {1, 1}, false},
      {"24 bits, the changed pixel", &rgb, 0xAA2030, {1, 1}, true},
      {"32 bits little-endian", &rgba, 0xFF000011u, {2, 0}, true},
      {"32 bits, another pixel", &rgba, 0xFF000011u, {1, 0}, false},
      {"left of the picture", &rgb, 0x102030, {-1, 0}, false},
      {"below the picture", &rgb, 0x102030, {0, 2}, false},
      {"right of the picture", &rgb, 0x102030, {4, 0}, false},
      {"another depth", &other, 0, {0, 0}, false},
  };
  EXPECT_FALSE(ui.HitMaskContains(0, 0));  // no mask
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mask = std::make_unique<HitMask>();
    mask->SetImage(c.picture);
    mask->hitvalue = c.hitvalue;
    ui.SetHitMask(std::move(mask));
    // The points outside the 4 by 2 picture ask for its own colour, so the bounds alone decide.
    EXPECT_EQ(ui.HitMaskContains(c.point.x, c.point.y), c.inside);
  }
  ui.ClearPage();  // the mask gives its picture back before the picture goes
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
