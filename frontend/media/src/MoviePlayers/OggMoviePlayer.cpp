// The movie picture's player: an OggPlayer behind the picture's interface.
#include "Corvanta/Frontend/Media/MoviePlayers.h"
#include "Corvanta/Frontend/Media/OggPlayer.h"
#include "Corvanta/Frontend/Resources/MoviePlayer.h"

namespace Corvanta::Frontend {
namespace {

// Each call goes straight to the one OggPlayer this object owns, so the player's thread rules hold
// here unchanged. player_ must not be null, as no call checks it.
class OggMoviePlayer final : public MoviePlayer {
 public:
  explicit OggMoviePlayer(std::unique_ptr<OggPlayer> player) : player_(std::move(player)) {}
  bool HasVideo() override { return player_->HasVideo(); }
  Vector2I GetSize() override { return player_->GetSize(); }
  const uint8_t* GetPixels() override { return player_->GetPixels(); }
  bool IsFinished() override { return player_->IsFinished(); }
  void Restart() override { player_->Restart(); }
  bool Update() override { return player_->Update(); }
  void Stop() override { player_->Stop(); }
  // loop is atomic, so it can change while the feeder thread plays on.
  void SetLoop(bool loop) override { player_->loop = loop; }
  void SetVolume(uint32_t volume) override { player_->SetVolume(volume); }
  void Mute() override { player_->Mute(); }
  void Unmute() override { player_->Unmute(); }
  bool IsSoundDisabled() override { return player_->IsSoundDisabled(); }

 private:
  std::unique_ptr<OggPlayer> player_;
};

// Create answers a player even for a file it cannot open, so the picture then gets one that is
// finished at once, not null.
std::unique_ptr<MoviePlayer> MakeOggMoviePlayer(const char* path) {
  return std::make_unique<OggMoviePlayer>(OggPlayer::Create(path));
}

}  // namespace

void InstallOggMoviePlayer() { SetMoviePlayerFactory(MakeOggMoviePlayer); }

}  // namespace Corvanta::Frontend
