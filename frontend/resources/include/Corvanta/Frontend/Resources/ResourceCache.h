// The three process-wide caches of the user interface, by name ignoring ASCII case: decoded
// pictures, activated fonts and whole files (sounds, PNG and MNG bytes). Each keeps what it loads
// once for the whole run and owns it until its clear operation, which ShutdownInstaller calls
// after the last page is gone; callers only borrow. Names are full paths as the callers resolved
// them (ResolveDataPath); the caches do not normalise them otherwise.
//
// The picture and font caches, and the loaders, belong to the main thread (debug builds assert
// it). The file cache may be called from any thread: the install thread plays the disc-swap sound.
#pragma once
#include <cstdint>
#include <memory>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Frontend/Resources/Image.h"

namespace Corvanta::Frontend {

class Font;

// The largest file that the user interface reads whole: a picture, sound or font above it is an
// error (logged), never a reason to stop.
constexpr uint64_t kUIFileLimitBytes = uint64_t(256) << 20;

// The bytes of a file: size 0 and null bytes when nothing could be read.
using FileRecord = Util::ByteBuffer;

namespace ResourceCache {

// An instance of the picture that accepts this holder (a JPEG is shared; a PNG, animation or
// movie has one instance per holder, and instances given back are handed out again, first-created
// first, in the state their last holder left them); a new one from the loader when none accepts.
// Null when the name has no loader or the loader fails; the next request tries again.
Image* FindOrLoadImage(const char* name);
// The font read from the file; null when it cannot be read or holds no font, on this and every
// later request (the failure is kept).
Font* FindOrLoadFont(const char* name);
// The file's bytes; never null. A file that cannot be read is kept as an empty record.
const FileRecord* FindOrLoadFile(const char* name);

void ClearFonts();
void ClearImages();
void ClearFiles();

}  // namespace ResourceCache

// Takes a full path; returns a new picture, or null when it cannot be decoded.
using ImageLoader = std::unique_ptr<Image> (*)(const char* name);

// By the name's extension, ignoring case: "jpg" JPEG, "png" and "mng" PNG/MNG, "ogv" and "ogm"
// movies; none for anything else (".jpeg" included) and for a name without one.
ImageLoader GetImageLoader(const char* name);

// The picture of a data file (either separator), acquired for the caller; null, without touching
// the cache, for a name whose extension has no loader.
Image* LoadImage(const char* name);

}  // namespace Corvanta::Frontend
