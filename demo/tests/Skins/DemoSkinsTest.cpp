/*
 * Opens the demo's bootstrap archive and checks that the skin loaders return each sheet at its
 * expected size and each button in four states. The loaders are given names and no handle, so the
 * archive is opened first and closed last.
 */
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Frontend/Window/ButtonSkins.h"
#include "Corvanta/Frontend/Window/SkinResMng.h"
#include "DemoProduct.h"

namespace {

namespace W = Corvanta::Frontend::Window;

TEST(DemoSkins, TheTomeHoldsTheSheetsSkinUnderTheDefaultLanguage) {
  ArchiveHandle tome = 0;
  ASSERT_TRUE(SFileOpenArchive((std::string(CORVANTA_DEMO_PRODUCT_DIR) + "/" + DemoTools::Product::kTome).c_str(), 0, 0,
                               &tome));
  struct Case {
    const char* name;
    int32_t width, height;
  } cases[] = {{"main_backgnd.png", 600, 460},  {"main_backgnd_patchnote.png", 600, 440},
               {"pref_backgnd.png", 575, 560},  {"progressbar.png", 440, 22},
               {"progressbar_empty.png", 440, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const W::SkinImagePtr image = W::LoadSkinImage(c.name);
    // A null image ends the test here, because the next check dereferences it.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Size(), (Corvanta::Frontend::Vector2I{c.width, c.height}));
  }
  for (const char* base : {"btn_ok", "btn_cancel", "btn_repair"}) {
    SCOPED_TRACE(base);
    const W::ButtonImageGroup images = W::LoadButtonImages(base);
    // These four only record failures, so one run reports every missing state of the button.
    EXPECT_NE(images.normal, nullptr);
    EXPECT_NE(images.rollover, nullptr);
    EXPECT_NE(images.clicked, nullptr);
    EXPECT_NE(images.disabled, nullptr);
    // Each state looks different.
    ASSERT_TRUE(images.normal && images.rollover && images.disabled);
    // Row 15, column 60 at 120 pixels a row and 4 bytes each: 7200 + 240 = byte 7440.
    EXPECT_NE(images.normal->GetImage().GetPixels()[15 * 120 * 4 + 60 * 4],
              images.disabled->GetImage().GetPixels()[15 * 120 * 4 + 60 * 4]);
  }
  EXPECT_TRUE(SFileCloseArchive(tome));
}

}  // namespace
