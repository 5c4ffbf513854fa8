// The three kinds of Image and their loaders: JPEGImage (still JPEG pictures through libjpeg),
// MNGImage (PNG pictures and MNG animations through libmng) and TheoraImage (movies through the
// installed movie player, MoviePlayer.h).
//
// A damaged picture never stops the installer: a loader gives null and logs one line, and an
// animation that fails half-way stays as far as it got. Pictures wider or taller than
// kMaxPictureSide, or larger than kMaxPictureBytes decoded, are refused before any pixel buffer
// is made. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Frontend/Resources/Image.h"

namespace Corvanta::Frontend {

constexpr uint32_t kMaxPictureSide = 16384;
constexpr uint64_t kMaxPictureBytes = uint64_t(256) << 20;

class MNGPlayer;
class MoviePlayer;

class JPEGImage final : public Image {
 public:
  // The file read whole (within the UI file limit) and decoded to 24-bit RGB; its bytes are not
  // kept. Null when it cannot be read or decoded.
  [[nodiscard]] static std::unique_ptr<JPEGImage> Create(const char* path);
  // The same from bytes the caller keeps only for the call; name labels the log line.
  [[nodiscard]] static std::unique_ptr<JPEGImage> CreateFromBytes(const uint8_t* bytes, size_t size, const char* name);

  Vector2I GetSize() override { return {int32_t(width_), int32_t(height_)}; }
  const uint8_t* GetPixels() override { return pixels_.bytes; }
  uint32_t GetBitsPerPixel() override { return 24; }
  bool IsFinished() override { return true; }
  void Restart() override {}
  bool Update() override { return false; }
  void Stop() override {}
  bool TryAcquire() override { return true; }  // one instance for every holder
  void Release() override {}

 private:
  friend struct JPEGDecode;
  JPEGImage() = default;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  Util::ByteBuffer pixels_;
};

class MNGImage final : public Image {
 public:
  // The data file (resolved and extracted first) from the file cache, which keeps its bytes for
  // every instance; the first frame is drawn. Null when the file is missing or empty, or when the
  // stream yields no picture size. A stream that fails after its header gives a blank picture.
  [[nodiscard]] static std::unique_ptr<MNGImage> Create(const char* path);
  // The same from bytes that the caller keeps unchanged for the image's whole life.
  [[nodiscard]] static std::unique_ptr<MNGImage> CreateFromBytes(const uint8_t* bytes, size_t size, const char* name);
  ~MNGImage() override;

  Vector2I GetSize() override { return {int32_t(width_), int32_t(height_)}; }
  const uint8_t* GetPixels() override { return pixels_.bytes; }
  uint32_t GetBitsPerPixel() override { return 32; }
  // Only a picture without a decoder is finished; a loaded one never is.
  bool IsFinished() override;
  void Restart() override;
  bool Update() override;
  void Stop() override {}
  bool TryAcquire() override;  // one holder at a time
  void Release() override { inUse_ = false; }

 private:
  MNGImage();
  std::unique_ptr<MNGPlayer> player_;
  Util::ByteBuffer pixels_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool inUse_ = false;
};

class TheoraImage final : public Image {
 public:
  // Never null: a movie that cannot be played is a picture without video (size {0, 0}, finished
  // at once). The player is made from the path at the first use of a picture operation.
  [[nodiscard]] static std::unique_ptr<TheoraImage> Create(const char* path);
  ~TheoraImage() override;

  Vector2I GetSize() override;
  const uint8_t* GetPixels() override;
  uint32_t GetBitsPerPixel() override;
  bool IsFinished() override;
  void Restart() override;
  bool Update() override;
  void Stop() override;
  bool TryAcquire() override;  // one holder at a time
  // Also stops the player: nothing shows a movie that was given back, and its sound would play on.
  void Release() override;
  void SetLoop(bool loop) override;
  // The sound operations act only on a player that already exists.
  void SetVolume(uint32_t volume) override;
  void Mute() override;
  void Unmute() override;
  bool IsSoundDisabled() override;

 private:
  explicit TheoraImage(std::string path);
  // The player with video, made at the first call; null without one.
  MoviePlayer* Video();
  std::string path_;
  bool inUse_ = false;
  bool playerMade_ = false;
  std::unique_ptr<MoviePlayer> player_;
};

}  // namespace Corvanta::Frontend
