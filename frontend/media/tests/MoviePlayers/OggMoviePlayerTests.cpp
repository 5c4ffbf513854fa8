// The Ogg player installed behind movie pictures.
#include <gtest/gtest.h>

#include "Corvanta/Frontend/Media/MoviePlayers.h"
#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Corvanta/Frontend/Resources/MoviePlayer.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/TempDir.h"
#include "Support/MediaFixture.h"

namespace Corvanta::Frontend {
namespace {

// Opens a generated 48 × 32 movie through TheoraImage and checks that the installed Ogg player
// decodes it; the installation precedes Create, and the fake clock alone decides which frame is
// due.
TEST(OggMoviePlayer, MoviePicturesPlayThroughTheOggPlayer) {
  Corvanta::Test::TempDir temp;
  Corvanta::Test::FakeClock clock;
  MediaFixture::MediaSpec spec;
  spec.width = 48;
  spec.height = 32;
  const std::string path = temp.Join("Intro.ogv");
  MediaFixture::WriteMedia(path, spec);
  InstallOggMoviePlayer();
  std::unique_ptr<TheoraImage> movie = TheoraImage::Create(path.c_str());
  EXPECT_EQ(movie->GetSize().x, 48);
  EXPECT_EQ(movie->GetSize().y, 32);
  EXPECT_EQ(movie->GetBitsPerPixel(), 32u);
  EXPECT_EQ(MediaFixture::FrameOfGrey(movie->GetPixels()[0]), 0u);
  EXPECT_TRUE(movie->Update());
  clock.AdvanceMs(80);
  EXPECT_TRUE(movie->Update());
  // The first Update already moved to frame 1 with no time passed; 80 ms are two more frames of 40
  // ms, hence 3.
  EXPECT_EQ(MediaFixture::FrameOfGrey(movie->GetPixels()[0]), 3u);
  EXPECT_FALSE(movie->IsFinished());
  movie->Stop();
  // Clears the factory so that later tests do not get the Ogg player.
  SetMoviePlayerFactory(nullptr);
}

}  // namespace
}  // namespace Corvanta::Frontend
