// The page's window mask: its picture goes back exactly once, whether the mask takes another one,
// lets it go, is replaced by the page's next mask or goes with the page.
#include "Corvanta/Frontend/Pages/HitMask.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

class PagesHitMask : public PagesTest {};

TEST_F(PagesHitMask, ThePictureGoesBackOnceWhateverEndsTheMask) {
  FakeImage* first = Picture();
  FakeImage* second = Picture();
  auto mask = std::make_unique<HitMask>();
  EXPECT_EQ(mask->image, nullptr);
  EXPECT_EQ(mask->hitvalue, 0u);

  mask->SetImage(first);
  mask->SetImage(second);
  EXPECT_EQ(first->releases, 1);
  mask->ReleaseImage();
  mask->ReleaseImage();
  EXPECT_EQ(second->releases, 1);
  EXPECT_EQ(mask->image, nullptr);

  // Held by the page: the page's next mask replaces it, and the page's end deletes that one.
  mask->SetImage(first);
  ui.SetHitMask(std::move(mask));
  auto next = std::make_unique<HitMask>();
  next->SetImage(second);
  ui.SetHitMask(std::move(next));
  EXPECT_EQ(first->releases, 2);
  EXPECT_EQ(second->releases, 1);
  ui.ClearPage();
  EXPECT_EQ(ui.GetHitMask(), nullptr);
  EXPECT_EQ(second->releases, 2);
  EXPECT_EQ(first->releases, 2);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
