/*
 * Reads a font file into memory and wraps the face found in it in a Font that owns it. A file that
 * cannot be read or holds no face gives null.
 */
#include <atomic>
#include <utility>
#include <vector>

#include "Corvanta/Frontend/Resources/Font.h"
#include "Corvanta/Platform/Fonts/Face.h"
#include "Log/ResourceLog.h"
#include "ResourceCache/ResourceCacheInternal.h"

namespace Corvanta::Frontend {
namespace {

// The last number given out. The atomic add gives each font its own, starting at 1, so a font
// loaded again after a cache clear differs from its predecessor even at the same address.
std::atomic<uint64_t> lastIdentity{0};

class FaceFont final : public Font {
 public:
  explicit FaceFont(std::unique_ptr<Platform::Fonts::Face> face)
      : face_(std::move(face)), identity_(lastIdentity.fetch_add(1) + 1) {}
  const std::string& GetName() const override { return face_->PostScriptName(); }
  uint64_t GetIdentity() const override { return identity_; }
  // The reference is good only as long as this font, which owns the face.
  Platform::Fonts::Face& GetFace() override { return *face_; }

 private:
  std::unique_ptr<Platform::Fonts::Face> face_;
  uint64_t identity_;
};

}  // namespace

std::unique_ptr<Font> ActivateFontFromMemory(const char* path) {
  Util::ByteBuffer file;
  if (!Internal::ReadUIFile(path, file, "ActivateFontFromMemory")) return nullptr;
  // FreeType reads the face from the bytes for as long as it lives: they stay with the font.
  std::vector<uint8_t> bytes(file.bytes, file.bytes + file.size);
  std::string error;
  std::unique_ptr<Platform::Fonts::Face> face = Platform::Fonts::Face::FromMemory(std::move(bytes), &error);
  if (!face) {
    Internal::LogResource("ActivateFontFromMemory - %s holds no font: %s", path, error.c_str());
    return nullptr;
  }
  return std::make_unique<FaceFont>(std::move(face));
}

}  // namespace Corvanta::Frontend
