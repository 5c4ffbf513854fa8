/*
 * Opens font bytes with FreeType and lays out, measures and draws text from them. FromFile reads
 * the bytes and hands them to FromMemory, which opens the face and gives it a first size.
 * MeasureText and DrawText share one Layout walk, so a text is drawn with the advances it was
 * measured with; it takes glyphs from a cache in FaceState, and drawing passes them on to Paint.
 * The const methods fill that cache and move FreeType's own state, and a change of size must empty
 * it.
 */
#include <cmath>
#include <cstdio>
#include <utility>

#include "Corvanta/Platform/Fonts/Face.h"
#include "Face/FaceInternal.h"

namespace Corvanta::Platform::Fonts {
namespace {

// Font files are small; anything above this is no font of a product's.
constexpr long kMaxFileBytes = 256L << 20;

// Returns null so that a caller can report and leave in one statement; the text is dropped when no
// error string was given.
std::unique_ptr<Face> Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return nullptr;
}

// FreeType's 26.6 format counts 64ths of a pixel: 12 becomes 768, 1.5 becomes 96.
FT_F26Dot6 ToFixed(float pixels) { return FT_F26Dot6(std::lround(double(pixels) * 64.0)); }
float FromFixed(FT_Pos fixed) { return float(fixed) / 64.0f; }

// Glyphs of a text are met again and again (a label measured, then drawn in three colours):
// they are kept per size, up to this many.
constexpr size_t kMaxCachedGlyphs = 4096;

// The glyph at the current size, loaded (and drawn, when asked) at its first use.
const Glyph& GlyphOf(FaceState& state, FT_UInt index, bool drawn) {
  // A full cache is emptied whole, but only for a glyph it lacks. That ends the life of references
  // returned earlier, so a caller must finish with one glyph before asking for the next.
  if (state.glyphs.size() >= kMaxCachedGlyphs && !state.glyphs.count(index)) state.glyphs.clear();
  Glyph& glyph = state.glyphs[index];
  // A glyph that was only measured has an advance but no coverage; the first drawing loads it
  // again, since FreeType's slot holds just the glyph loaded last.
  if (glyph.rendered || (glyph.loaded && !drawn)) return glyph;
  if (FT_Load_Glyph(state.face, index, Internal::kLoadFlags) != 0) return glyph;  // takes no room, draws nothing
  FT_GlyphSlot slot = state.face->glyph;
  glyph.loaded = true;
  glyph.advance = slot->advance.x;
  // If rendering fails the advance is still good: the text keeps its spacing and DrawText passes
  // over this glyph.
  if (!drawn || FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.rendered = true;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = int32_t(bitmap.width);
  glyph.rows = int32_t(bitmap.rows);
  glyph.coverage.resize(size_t(bitmap.width) * bitmap.rows);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // Rows in FreeType's bitmap lie pitch bytes apart, which may include padding; the copy is
    // packed at width bytes a row.
    const unsigned char* in = bitmap.buffer + int64_t(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      // Monochrome bitmaps hold 8 pixels a byte, highest bit first: column 10 is bit 5 of byte 1.
      // A set bit becomes 255.
      uint32_t value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((in[column >> 3] >> (7 - (column & 7))) & 1) * 255
                                                                 : in[column];
      // Stretches other grey scales to 255: with 17 levels 16 gives 255 and 8 gives 127. The test
      // for more than one level keeps the divisor above 0.
      if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays != 256 && bitmap.num_grays > 1)
        value = value * 255 / (bitmap.num_grays - 1);
      glyph.coverage[size_t(row) * bitmap.width + column] = uint8_t(value);
    }
  }
  return glyph;
}

// The glyph of each code point with the kerning before it, in 26.6 pixels along the pen; then
// null and the whole advance.
template <typename Visit>
void Layout(FaceState& state, std::string_view text, bool drawn, Visit visit) {
  const bool kerning = FT_HAS_KERNING(state.face);
  FT_UInt previous = 0;
  FT_Pos pen = 0;
  for (size_t at = 0; at < text.size();) {
    // NextCodePoint moves at forward, which is why the loop has no step of its own.
    const FT_UInt index = FT_Get_Char_Index(state.face, FT_ULong(Internal::NextCodePoint(text, &at)));
    // Index 0 is the glyph for a missing character; no kerning is applied on either side of it.
    if (kerning && previous && index) {
      FT_Vector delta;
      if (FT_Get_Kerning(state.face, previous, index, FT_KERNING_DEFAULT, &delta) == 0) pen += delta.x;
    }
    previous = index;
    const Glyph& glyph = GlyphOf(state, index, drawn);
    // A glyph that cannot be loaded is not visited and does not move the pen.
    if (!glyph.loaded) continue;
    visit(&glyph, pen);
    pen += glyph.advance;
  }
  // Made even for an empty text, whose width is then 0.
  visit(nullptr, pen);
}

// One glyph's coverage over the mask at (left, top), as coverage over coverage.
void Paint(const Glyph& glyph, int64_t left, int64_t top, Coverage& target) {
  for (int32_t row = 0; row < glyph.rows; ++row) {
    // Positions are 64 bits wide and clipped pixel by pixel, so a text may start far outside the
    // mask.
    const int64_t y = top + row;
    if (y < 0 || y >= target.height) continue;
    const uint8_t* in = glyph.coverage.data() + size_t(row) * size_t(glyph.width);
    for (int32_t column = 0; column < glyph.width; ++column) {
      const int64_t x = left + column;
      if (x < 0 || x >= target.width) continue;
      const uint32_t value = in[column];
      uint8_t& out = target.values[size_t(y) * size_t(target.width) + size_t(x)];
      // Rounded a + b - a * b / 255: 128 over 128 gives 256 - 64 = 192. Anything over 255 stays
      // 255, so the sum cannot wrap in its byte.
      out = uint8_t(out + value - (out * value + 127) / 255);
    }
  }
}

}  // namespace

// The face goes first, because FT_Done_FreeType also destroys the faces still open in its library.
// The font bytes are a member and so outlive both calls.
FaceState::~FaceState() {
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
}

Face::Face(std::unique_ptr<FaceState> state) : state_(std::move(state)) {
  // FreeType owns the name and gives null for a face without one; the string keeps a copy.
  if (const char* name = FT_Get_Postscript_Name(state_->face)) postScriptName_ = name;
}

// Defaulted here because the header only declares FaceState, and unique_ptr needs the full type to
// delete it.
Face::~Face() = default;

std::unique_ptr<Face> Face::FromMemory(std::vector<uint8_t> bytes, std::string* error) {
  auto state = std::make_unique<FaceState>();
  // FT_New_Memory_Face does not copy the data, so the bytes must be in their final place before it
  // runs and stay unchanged as long as the face lives.
  state->bytes = std::move(bytes);
  if (FT_Init_FreeType(&state->library) != 0) return Fail(error, "FreeType cannot start");
  if (state->bytes.empty()) return Fail(error, "no bytes");
  const FT_Error code = FT_New_Memory_Face(state->library, state->bytes.data(), FT_Long(state->bytes.size()), 0,
                                           &state->face);
  if (code != 0) {
    // Keeps the destructor of state from closing a face that was never opened; the library is
    // still released there.
    state->face = nullptr;
    // Null when FreeType was built without its error texts; the number is shown instead.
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
  // Stays -1 when seeking fails, so that case, a failed ftell and an empty file are all refused by
  // size > 0 before anything is allocated.
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  bool read = size > 0 && size <= kMaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (read) {
    bytes.resize(size_t(size));
    read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  std::fclose(file);
  if (!read) return Fail(error, "cannot read " + path);
  // The reason is caught in a string of its own, so the path can be put before it.
  std::string why;
  std::unique_ptr<Face> face = FromMemory(std::move(bytes), &why);
  if (!face) return Fail(error, path + ": " + why);
  return face;
}

bool Face::SetSize(float points) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(points > 0) || points > 65535) return false;
  const FT_F26Dot6 size = ToFixed(points);
  // Compared after rounding to 64ths: 12.001 is still 768, so the cached glyphs are kept.
  if (size == state_->size) return true;
  // A width of 0 means the same as the height, and 72 dpi makes one point one pixel.
  if (FT_Set_Char_Size(state_->face, 0, size, 72, 72) != 0) return false;
  // Reached only on success, so a refused size leaves the recorded size and its glyphs in place.
  // Cached glyphs belong to one size and would be wrong at the new one.
  state_->size = size;
  state_->glyphs.clear();
  return true;
}

LineMetrics Face::Metrics() const {
  const FT_Size_Metrics& metrics = state_->face->size->metrics;
  return {FromFixed(metrics.ascender), FromFixed(metrics.descender)};
}

float Face::MeasureText(std::string_view utf8) const {
  FT_Pos width = 0;
  // Glyphs are loaded but not rendered, and only the closing call with null matters: its pen is
  // the whole width.
  Layout(*state_, utf8, false, [&](const Glyph* glyph, FT_Pos pen) {
    if (!glyph) width = pen;
  });
  return FromFixed(width);
}

void Face::DrawText(std::string_view utf8, float x, float baseline, Coverage& target) const {
  const FT_Pos origin = ToFixed(x);
  // The baseline is rounded to a whole pixel once, so the glyphs of a text share one line.
  const int64_t line = std::lround(double(baseline));
  Layout(*state_, utf8, true, [&](const Glyph* glyph, FT_Pos pen) {
    // Adding 32 before the shift rounds each pen position to the nearest pixel: an origin of 656
    // and a pen of 400 are 16.5 pixels and give 17. The bitmap's top is measured upwards from the
    // baseline, hence the subtraction.
    if (glyph && glyph->rendered) Paint(*glyph, ((origin + pen + 32) >> 6) + glyph->left, line - glyph->top, target);
  });
}

}  // namespace Corvanta::Platform::Fonts
