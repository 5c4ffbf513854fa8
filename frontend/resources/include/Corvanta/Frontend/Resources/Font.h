// Fonts that pages ship, activated from their files' bytes for this process only, and the font
// that texts and edit boxes are drawn with. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Corvanta::Platform::Fonts {
class Face;
}

namespace Corvanta::Frontend {

// The fallback of every text whose page names no font, or one that failed: DejaVu Sans Bold as
// Debian installs it (fonts-dejavu-core).
constexpr const char* kFallbackFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Sizes outside these are taken as the nearer bound.
constexpr float kMinFontSize = 1;
constexpr float kMaxFontSize = 512;

class Font {
 public:
  virtual ~Font() = default;
  // The PostScript name of the face.
  virtual const std::string& GetName() const = 0;
  // A number that no other font of the run has, also after this one is gone: the font's identity
  // in the keys of text images.
  virtual uint64_t GetIdentity() const = 0;
  // The face; the font keeps it, and the file's bytes it is read from, for its whole life.
  virtual Platform::Fonts::Face& GetFace() = 0;
};

// The first font of the file, read whole within the UI file limit; null (and one log line) when
// it cannot be read or holds no font FreeType reads.
[[nodiscard]] std::unique_ptr<Font> ActivateFontFromMemory(const char* path);

// A face set to a size.
struct SystemFont {
  Platform::Fonts::Face* face = nullptr;  // null only when not even the fallback can be read
  float size = 0;                         // clamped to kMinFontSize ... kMaxFontSize
};

// The font at the size, else (no font) the fallback face at the size. The face is shared: set
// again by the next call.
SystemFont GetSystemFont(Font* font, float size);

}  // namespace Corvanta::Frontend
