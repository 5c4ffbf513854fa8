/*
 * Presents a movie as an image, through a player made by a factory that is registered at run time.
 * Creating the image only resolves and stores its path; the first call that goes through Video()
 * makes the player, and later calls reuse it. Without a player that has video, the image has no
 * size, no pixels and zero bits per pixel, and it counts as finished.
 */
#include <atomic>

#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Corvanta/Frontend/Resources/MoviePlayer.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "ResourceCache/ResourceCacheInternal.h"

namespace Corvanta::Frontend {
namespace {
std::atomic<MoviePlayerFactory> factory{nullptr};
}  // namespace

void SetMoviePlayerFactory(MoviePlayerFactory made) { factory.store(made, std::memory_order_release); }

TheoraImage::TheoraImage(std::string path) : path_(std::move(path)) {}
TheoraImage::~TheoraImage() = default;

std::unique_ptr<TheoraImage> TheoraImage::Create(const char* path) {
  Internal::AssertMainThread();
  // The player opens the file itself: a movie kept in the installer's archives must be on disk.
  Installer::InstallerStatus status;
  (void)Installer::ResolveDataPath(path, status, true);
  return std::unique_ptr<TheoraImage>(new TheoraImage(path ? path : ""));
}

MoviePlayer* TheoraImage::Video() {
  // The flag is set before the attempt, so a missing factory or a null player is not tried again:
  // a factory registered later has no effect on this image.
  if (!playerMade_) {
    playerMade_ = true;
    if (MoviePlayerFactory make = factory.load(std::memory_order_acquire)) player_ = make(path_.c_str());
  }
  return player_ && player_->HasVideo() ? player_.get() : nullptr;
}

Vector2I TheoraImage::GetSize() {
  MoviePlayer* video = Video();
  return video ? video->GetSize() : Vector2I{};
}

const uint8_t* TheoraImage::GetPixels() {
  MoviePlayer* video = Video();
  return video ? video->GetPixels() : nullptr;
}

uint32_t TheoraImage::GetBitsPerPixel() { return Video() ? 32 : 0; }

bool TheoraImage::IsFinished() {
  MoviePlayer* video = Video();
  return !video || video->IsFinished();
}

void TheoraImage::Restart() {
  if (MoviePlayer* video = Video()) video->Restart();
}

bool TheoraImage::Update() {
  MoviePlayer* video = Video();
  return video && video->Update();
}

void TheoraImage::Stop() {
  if (MoviePlayer* video = Video()) video->Stop();
}

// One holder at a time: a second call gets false until Release clears the flag.
bool TheoraImage::TryAcquire() {
  if (inUse_) return false;
  inUse_ = true;
  return true;
}

void TheoraImage::Release() {
  inUse_ = false;
  // Goes to player_ rather than Video(), so that giving back an image that was never shown does
  // not make a player just to stop it.
  if (player_) player_->Stop();
}

void TheoraImage::SetLoop(bool loop) {
  if (MoviePlayer* video = Video()) video->SetLoop(loop);
}

void TheoraImage::SetVolume(uint32_t volume) {
  if (player_) player_->SetVolume(volume);
}

void TheoraImage::Mute() {
  if (player_) player_->Mute();
}

void TheoraImage::Unmute() {
  if (player_) player_->Unmute();
}

bool TheoraImage::IsSoundDisabled() { return player_ && player_->IsSoundDisabled(); }

}  // namespace Corvanta::Frontend
