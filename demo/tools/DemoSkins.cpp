#include "DemoSkins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Corvanta/Frontend/Resources/Test/PictureFixtures.h"

namespace DemoTools::Skins {
namespace {

using Corvanta::Frontend::Test::Pixels;
using Product::Entry;
using Product::Storage;

struct Rgb {
  double r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void Put(Pixels& p, int32_t x, int32_t y, const Rgb& c, double alpha = 1) {
  uint8_t* d = p.At(x, y);
  d[0] = uint8_t(std::lround(std::clamp(c.r, 0.0, 255.0)));
  d[1] = uint8_t(std::lround(std::clamp(c.g, 0.0, 255.0)));
  d[2] = uint8_t(std::lround(std::clamp(c.b, 0.0, 255.0)));
  d[3] = uint8_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
}

// How far inside a rounded rectangle of the picture's size the pixel lies: 1 well inside, 0
// outside, between on the edge (a smooth border).
double Coverage(const Pixels& p, int32_t x, int32_t y, double radius) {
  const double px = x + 0.5, py = y + 0.5;
  const double cx = std::clamp(px, radius, p.width - radius);
  const double cy = std::clamp(py, radius, p.height - radius);
  const double distance = std::hypot(px - cx, py - cy);
  return std::clamp(radius + 0.5 - distance, 0.0, 1.0);
}

// A sheet's background: a pale blue-grey gradient with a band at the top and a thin frame,
// opaque so that the page never shows through; light, for the sheets draw their texts in black.
Pixels Background(int32_t width, int32_t height) {
  Pixels p(width, height, 0xFF000000u);
  const Rgb top{240, 243, 248}, bottom{204, 212, 226}, frame{120, 140, 180};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      Rgb c = Mix(top, bottom, double(y) / height);
      if (y < 4) c = Mix(c, frame, 0.6);
      if (x < 2 || x >= width - 2 || y >= height - 2) c = frame;
      Put(p, x, y, c);
    }
  return p;
}

// A half of the progress bar: a rounded groove, lit (filled) or dark (empty).
Pixels Bar(int32_t width, int32_t height, bool filled) {
  Pixels p(width, height, 0x00000000u);
  const Rgb light = filled ? Rgb{120, 220, 140} : Rgb{60, 64, 76};
  const Rgb dark = filled ? Rgb{30, 130, 60} : Rgb{30, 32, 40};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double cover = Coverage(p, x, y, height / 2.0);
      if (cover <= 0) continue;
      Put(p, x, y, Mix(light, dark, double(y) / height), cover);
    }
  return p;
}

enum class State { kOff, kOver, kDown, kDisabled };

// A button of the colour in the state: a rounded pill with a gloss on top, brighter under the
// pointer, darker and pressed in while clicked, grey when disabled. The label is drawn over it.
Pixels Button(int32_t width, int32_t height, const Rgb& colour, State state) {
  Pixels p(width, height, 0x00000000u);
  Rgb base = colour;
  if (state == State::kOver) base = Mix(colour, {255, 255, 255}, 0.25);
  if (state == State::kDown) base = Mix(colour, {0, 0, 0}, 0.3);
  if (state == State::kDisabled) base = {150, 150, 150};
  const Rgb rim = Mix(base, {0, 0, 0}, 0.45);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double cover = Coverage(p, x, y, 8);
      if (cover <= 0) continue;
      const double t = double(y) / height;
      Rgb c = state == State::kDown ? Mix(Mix(base, {0, 0, 0}, 0.15), base, t) : Mix(Mix(base, {255, 255, 255}, 0.45), base, t);
      if (cover < 1 || x < 1 || y < 1 || x >= width - 1 || y >= height - 1) c = rim;
      Put(p, x, y, c, cover);
    }
  return p;
}

}  // namespace

bool Add(std::vector<Entry>* tome, std::string* error) {
  struct Picture {
    std::string name;
    Pixels pixels;
  };
  std::vector<Picture> pictures = {
      {"main_backgnd.png", Background(600, 460)},
      {"main_backgnd_patchnote.png", Background(600, 440)},
      {"pref_backgnd.png", Background(575, 560)},
      {"progressbar.png", Bar(440, 22, true)},
      {"progressbar_empty.png", Bar(440, 22, false)},
  };
  const struct {
    const char* base;
    Rgb colour;
  } buttons[] = {{"btn_ok", {70, 140, 220}}, {"btn_cancel", {200, 90, 80}}, {"btn_repair", {220, 160, 60}}};
  const struct {
    const char* suffix;
    State state;
  } states[] = {{"_off", State::kOff}, {"_over", State::kOver}, {"_down", State::kDown}, {"_disabled", State::kDisabled}};
  for (const auto& button : buttons)
    for (const auto& state : states)
      pictures.push_back({std::string(button.base) + state.suffix + ".png", Button(120, 30, button.colour, state.state)});
  for (const Picture& picture : pictures) {
    std::vector<uint8_t> png = Corvanta::Frontend::Test::EncodePng(picture.pixels);
    if (png.empty()) {
      *error = "cannot encode the skin picture " + picture.name;
      return false;
    }
    tome->push_back({std::string(kFolder) + picture.name, Storage::kStored, std::move(png)});
  }
  return true;
}

}  // namespace DemoTools::Skins
