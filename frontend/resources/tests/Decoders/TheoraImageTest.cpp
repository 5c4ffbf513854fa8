/*
 * Checks how a movie picture hands its work to a player made by an installed factory. The fake
 * factory and player write their calls into one shared record, and the tests compare that list
 * with the exact sequence they expect. The player is made late, at the first picture operation, so
 * sound calls before that point must leave no trace. Without a player or without video, the movie
 * must act as a finished picture of no size.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Corvanta/Frontend/Resources/MoviePlayer.h"
#include "Support/ResourcesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// What the fake players were asked, in order, and what they answer.
struct Record {
  std::vector<std::string> calls;
  bool hasVideo = true;
  int made = 0;
};
// Shared through a function because the factory is a plain function without state, and the players
// it makes belong to the movie, out of the test's reach.
Record& Recorded() {
  static Record record;
  return record;
}

class RecordingPlayer final : public MoviePlayer {
 public:
  // Not noted, unlike the other operations, so the expected lists do not depend on how often the
  // movie asks.
  bool HasVideo() override { return Recorded().hasVideo; }
  // The comma notes the call first and then yields the answer; the methods below do the same.
  Vector2I GetSize() override { return Note("GetSize"), Vector2I{320, 240}; }
  const uint8_t* GetPixels() override { return Note("GetPixels"), frame_; }
  bool IsFinished() override { return Note("IsFinished"), false; }
  void Restart() override { Note("Restart"); }
  bool Update() override { return Note("Update"), true; }
  void Stop() override { Note("Stop"); }
  void SetLoop(bool loop) override { Note(loop ? "SetLoop(1)" : "SetLoop(0)"); }
  void SetVolume(uint32_t volume) override { Note("SetVolume(" + std::to_string(volume) + ")"); }
  void Mute() override { Note("Mute"); }
  void Unmute() override { Note("Unmute"); }
  bool IsSoundDisabled() override { return Note("IsSoundDisabled"), true; }

 private:
  static void Note(const std::string& call) { Recorded().calls.push_back(call); }
  uint8_t frame_[4] = {};
};

std::unique_ptr<MoviePlayer> MakeRecordingPlayer(const char* path) {
  Recorded().calls.push_back(std::string("Create ") + path);
  ++Recorded().made;
  return std::make_unique<RecordingPlayer>();
}

class TheoraImageTest : public ResourcesTest {
 protected:
  // The record outlives a test, so each one starts by emptying it, which also sets hasVideo back
  // to true.
  TheoraImageTest() { Recorded() = {}; }
  // The factory stays installed beyond the movie, so it is taken out even when an assertion ended
  // the test early.
  ~TheoraImageTest() override { SetMoviePlayerFactory(nullptr); }
};

}  // namespace

TEST_F(TheoraImageTest, PassesEachPictureOperationToAPlayerWithVideo) {
  SetMoviePlayerFactory(MakeRecordingPlayer);
  std::unique_ptr<TheoraImage> movie = TheoraImage::Create("/data/Intro.ogv");
  ASSERT_TRUE(movie);
  // The sound operations act only on a player that exists; none does yet.
  movie->SetVolume(40);
  movie->Mute();
  movie->Unmute();
  // The fake player would answer true, so false shows that no player was asked.
  EXPECT_FALSE(movie->IsSoundDisabled());
  EXPECT_EQ(Recorded().made, 0);

  EXPECT_EQ(movie->GetSize(), (Vector2I{320, 240}));
  EXPECT_NE(movie->GetPixels(), nullptr);
  EXPECT_EQ(movie->GetBitsPerPixel(), 32u);
  EXPECT_FALSE(movie->IsFinished());
  movie->Restart();
  EXPECT_TRUE(movie->Update());
  movie->Stop();
  movie->SetLoop(true);
  movie->SetVolume(40);
  movie->Mute();
  movie->Unmute();
  EXPECT_TRUE(movie->IsSoundDisabled());
  // The sound calls made before the player existed are missing here: they were dropped, not kept
  // and repeated once it was made.
  EXPECT_EQ(Recorded().calls,
            (std::vector<std::string>{"Create /data/Intro.ogv", "GetSize", "GetPixels", "IsFinished", "Restart", "Update",
                                      "Stop", "SetLoop(1)", "SetVolume(40)", "Mute", "Unmute", "IsSoundDisabled"}));
  EXPECT_EQ(Recorded().made, 1);  // made once, at the first picture operation

  EXPECT_TRUE(movie->TryAcquire());
  EXPECT_FALSE(movie->TryAcquire());  // one holder at a time
  // Given back, the movie stops: the page that showed it is gone, and so must its sound be.
  Recorded().calls.clear();
  movie->Release();
  EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"Stop"}));
  EXPECT_TRUE(movie->TryAcquire());
}

TEST_F(TheoraImageTest, AMovieWithoutVideoOrWithoutAPlayerIsAFinishedPictureOfNoSize) {
  struct Case {
    const char* name;
    MoviePlayerFactory factory;
    bool soundDisabled;
    std::vector<std::string> calls;  // only the player's sound operations are reached
  } cases[] = {
      {"no player installed", nullptr, false, {}},
      {"a player without video", MakeRecordingPlayer, true, {"Create /data/Sound.ogv", "SetVolume(10)", "IsSoundDisabled"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorded() = {};
    // Set after the reset, which would turn it back to true, and before the first picture
    // operation makes the player.
    Recorded().hasVideo = false;
    SetMoviePlayerFactory(c.factory);
    std::unique_ptr<TheoraImage> movie = TheoraImage::Create("/data/Sound.ogv");
    ASSERT_TRUE(movie);  // never null
    // This first picture operation makes the player where a factory is installed, which is why
    // SetVolume further down can reach one.
    EXPECT_EQ(movie->GetSize(), (Vector2I{0, 0}));
    EXPECT_EQ(movie->GetPixels(), nullptr);
    EXPECT_EQ(movie->GetBitsPerPixel(), 0u);
    EXPECT_TRUE(movie->IsFinished());
    EXPECT_FALSE(movie->Update());
    // These three must not show up in the calls, even where a player exists, because it has no
    // video to act on.
    movie->Restart();
    movie->Stop();
    movie->SetLoop(true);
    movie->SetVolume(10);
    EXPECT_EQ(movie->IsSoundDisabled(), c.soundDisabled);
    EXPECT_EQ(Recorded().calls, c.calls);
  }
}

}  // namespace Corvanta::Frontend::Test
