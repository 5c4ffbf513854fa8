// Font faces read from memory with FreeType, measured and drawn as coverage masks.
//
// Sizes are points at 72 dpi, so a point is a pixel. Texts are UTF-8 (a byte that starts no valid
// sequence stands for U+FFFD), laid out left to right from their advances and the face's kerning,
// without shaping; glyphs are hinted lightly. A face owns the bytes it was read from and its own
// FreeType library, and is used by one thread at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanta::Platform::Fonts {

// What glyphs are drawn into: 0 uncovered, 255 fully covered, rows top to bottom.
struct Coverage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> values;

  Coverage(int32_t w, int32_t h) : width(w), height(h), values(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0)) {}
  uint8_t At(int32_t x, int32_t y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : values[size_t(y) * size_t(width) + size_t(x)];
  }
};

// Of the current size, in pixels: the ascender above the baseline (> 0), the descender below it
// (<= 0).
struct LineMetrics {
  float ascender = 0;
  float descender = 0;
};

struct FaceState;  // FreeType's objects

class Face {
 public:
  // The first face of the bytes (a collection gives its first), at 12 points; null, with *error
  // (when given) saying why, for bytes that hold no face FreeType reads.
  [[nodiscard]] static std::unique_ptr<Face> FromMemory(std::vector<uint8_t> bytes, std::string* error = nullptr);
  // The same from a file's bytes; null when the file cannot be read.
  [[nodiscard]] static std::unique_ptr<Face> FromFile(const std::string& path, std::string* error = nullptr);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // "" for a face without one.
  const std::string& PostScriptName() const { return postScriptName_; }
  // The size of the calls below. False (the size unchanged) when the face cannot take it.
  [[nodiscard]] bool SetSize(float points);
  LineMetrics Metrics() const;
  // The width of the laid-out text in pixels: its advances and kerning.
  float MeasureText(std::string_view utf8) const;
  // Draws the text with its pen starting at x on the baseline (pixels from the mask's top-left);
  // what falls outside the mask is cut. Coverage adds up as one glyph over another.
  void DrawText(std::string_view utf8, float x, float baseline, Coverage& target) const;

 private:
  explicit Face(std::unique_ptr<FaceState> state);
  std::unique_ptr<FaceState> state_;
  std::string postScriptName_;
};

}  // namespace Corvanta::Platform::Fonts
