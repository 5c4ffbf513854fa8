#include <cmath>
#include <cstdio>
#include <utility>

#include "Corvanta/Platform/Fonts/Face.h"
#include "Face/FaceInternal.h"

namespace Corvanta::Platform::Fonts {
namespace {

// Font files are small; anything above this is no font of a product's.
constexpr long kMaxFileBytes = 256L << 20;

std::unique_ptr<Face> Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return nullptr;
}

FT_F26Dot6 ToFixed(float pixels) { return FT_F26Dot6(std::lround(double(pixels) * 64.0)); }
float FromFixed(FT_Pos fixed) { return float(fixed) / 64.0f; }

// The glyph of each code point with the kerning before it, in 26.6 pixels along the pen.
template <typename Visit>
void Layout(FT_Face face, std::string_view text, Visit visit) {
  const bool kerning = FT_HAS_KERNING(face);
  FT_UInt previous = 0;
  FT_Pos pen = 0;
  for (size_t at = 0; at < text.size();) {
    const FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(Internal::NextCodePoint(text, &at)));
    if (kerning && previous && glyph) {
      FT_Vector delta;
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0) pen += delta.x;
    }
    previous = glyph;
    // A glyph that does not load takes no room and draws nothing.
    if (FT_Load_Glyph(face, glyph, Internal::kLoadFlags) != 0) continue;
    visit(face->glyph, pen);
    pen += face->glyph->advance.x;
  }
  visit(nullptr, pen);  // the end: the whole advance
}

// One glyph's bitmap over the mask at (left, top), as coverage over coverage.
void Paint(const FT_Bitmap& bitmap, int64_t left, int64_t top, Coverage& target) {
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const int64_t y = top + row;
    if (y < 0 || y >= target.height) continue;
    const unsigned char* in = bitmap.buffer + int64_t(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const int64_t x = left + column;
      if (x < 0 || x >= target.width) continue;
      uint32_t value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((in[column >> 3] >> (7 - (column & 7))) & 1) * 255
                                                                 : in[column];
      if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays != 256 && bitmap.num_grays > 1)
        value = value * 255 / (bitmap.num_grays - 1);
      uint8_t& out = target.values[size_t(y) * size_t(target.width) + size_t(x)];
      out = uint8_t(out + value - (out * value + 127) / 255);
    }
  }
}

}  // namespace

FaceState::~FaceState() {
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
}

Face::Face(std::unique_ptr<FaceState> state) : state_(std::move(state)) {
  if (const char* name = FT_Get_Postscript_Name(state_->face)) postScriptName_ = name;
}

Face::~Face() = default;

std::unique_ptr<Face> Face::FromMemory(std::vector<uint8_t> bytes, std::string* error) {
  auto state = std::make_unique<FaceState>();
  state->bytes = std::move(bytes);
  if (FT_Init_FreeType(&state->library) != 0) return Fail(error, "FreeType cannot start");
  if (state->bytes.empty()) return Fail(error, "no bytes");
  const FT_Error code = FT_New_Memory_Face(state->library, state->bytes.data(), FT_Long(state->bytes.size()), 0,
                                           &state->face);
  if (code != 0) {
    state->face = nullptr;
    const char* text = FT_Error_String(code);
    return Fail(error, std::string("FreeType reads no face: ") + (text ? text : std::to_string(code)));
  }
  std::unique_ptr<Face> face(new Face(std::move(state)));
  if (!face->SetSize(12)) return Fail(error, "the face takes no size");
  return face;
}

std::unique_ptr<Face> Face::FromFile(const std::string& path, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return Fail(error, "cannot open " + path);
  std::vector<uint8_t> bytes;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  bool read = size > 0 && size <= kMaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (read) {
    bytes.resize(size_t(size));
    read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  std::fclose(file);
  if (!read) return Fail(error, "cannot read " + path);
  std::string why;
  std::unique_ptr<Face> face = FromMemory(std::move(bytes), &why);
  if (!face) return Fail(error, path + ": " + why);
  return face;
}

bool Face::SetSize(float points) {
  if (!(points > 0) || points > 65535) return false;
  return FT_Set_Char_Size(state_->face, 0, ToFixed(points), 72, 72) == 0;
}

LineMetrics Face::Metrics() const {
  const FT_Size_Metrics& metrics = state_->face->size->metrics;
  return {FromFixed(metrics.ascender), FromFixed(metrics.descender)};
}

float Face::MeasureText(std::string_view utf8) const {
  FT_Pos width = 0;
  Layout(state_->face, utf8, [&](FT_GlyphSlot slot, FT_Pos pen) {
    if (!slot) width = pen;
  });
  return FromFixed(width);
}

void Face::DrawText(std::string_view utf8, float x, float baseline, Coverage& target) const {
  const FT_Pos origin = ToFixed(x);
  const int64_t line = std::lround(double(baseline));
  Layout(state_->face, utf8, [&](FT_GlyphSlot slot, FT_Pos pen) {
    if (!slot || FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return;
    const int64_t left = ((origin + pen + 32) >> 6) + slot->bitmap_left;
    Paint(slot->bitmap, left, line - slot->bitmap_top, target);
  });
}

}  // namespace Corvanta::Platform::Fonts
