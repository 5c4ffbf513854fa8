#include <cstring>

#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Decoders/MNGPlayer.h"
#include "ResourceCache/ResourceCacheInternal.h"

namespace Corvanta::Frontend {

MNGImage::MNGImage() = default;
MNGImage::~MNGImage() = default;

std::unique_ptr<MNGImage> MNGImage::Create(const char* path) {
  Internal::AssertMainThread();
  Installer::InstallerStatus status;
  const std::string resolved = Installer::ResolveDataPath(path, status, true);
  // Every instance of the file reads the cached bytes, which stay for the whole run.
  const FileRecord* file = ResourceCache::FindOrLoadFile(resolved.c_str());
  if (file->size == 0) return nullptr;
  return CreateFromBytes(file->bytes, file->size, path);
}

std::unique_ptr<MNGImage> MNGImage::CreateFromBytes(const uint8_t* bytes, size_t size, const char* name) {
  if (!bytes || size == 0) return nullptr;
  std::unique_ptr<MNGImage> image(new MNGImage);
  image->player_ = std::make_unique<MNGPlayer>(bytes, size, name);
  const Vector2I pictureSize = image->player_->GetSize();
  if (pictureSize.x == 0 || pictureSize.y == 0) return nullptr;  // the player logged why, or libmng gave no header
  // The header's size was checked against the limits before it was accepted.
  if (!image->pixels_.Resize(size_t(pictureSize.x) * size_t(pictureSize.y) * 4)) return nullptr;
  // The first update clears the buffer before it draws; a stream that failed after its header
  // gets no update and stays blank.
  if (image->player_->ReadFailed()) std::memset(image->pixels_.bytes, 0, image->pixels_.size);
  image->width_ = uint32_t(pictureSize.x);
  image->height_ = uint32_t(pictureSize.y);
  (void)image->player_->Update(image->pixels_.bytes);  // the first frame
  return image;
}

bool MNGImage::IsFinished() { return player_->IsFinished(); }
void MNGImage::Restart() { player_->Restart(); }
bool MNGImage::Update() { return player_->Update(pixels_.bytes); }

bool MNGImage::TryAcquire() {
  if (inUse_) return false;
  inUse_ = true;
  return true;
}

}  // namespace Corvanta::Frontend
