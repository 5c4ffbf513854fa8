#include "DemoPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "Corvanta/Frontend/Resources/Test/PictureFixtures.h"

namespace DemoTools::Pictures {
namespace {

using Corvanta::Frontend::Test::Pixels;
using Product::Bytes;
using Product::Entry;
using Product::Storage;

// A colour with straight (not premultiplied) alpha, each channel 0 to 255.
struct Colour {
  double r = 0, g = 0, b = 0, a = 255;
};

Colour Mix(const Colour& from, const Colour& to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

Colour Scaled(const Colour& c, double f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

uint8_t Byte(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

// The colour at the given coverage over the pixel, source over, straight alpha.
void Over(Pixels& p, int32_t x, int32_t y, const Colour& c, double coverage) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height || coverage <= 0) return;
  uint8_t* d = p.At(x, y);
  const double sa = c.a / 255.0 * std::min(coverage, 1.0);
  const double da = d[3] / 255.0;
  const double oa = sa + da * (1 - sa);
  if (oa <= 0) return;
  const auto channel = [&](double s, uint8_t dc) { return (s * sa + dc * da * (1 - sa)) / oa; };
  d[0] = Byte(channel(c.r, d[0]));
  d[1] = Byte(channel(c.g, d[1]));
  d[2] = Byte(channel(c.b, d[2]));
  d[3] = Byte(oa * 255);
}

using Inside = std::function<bool(double, double)>;
using Paint = std::function<Colour(double, double)>;

// The shape painted over the pixels of the box it lies in, each pixel by the share of its 4 x 4
// samples inside (its edges smooth).
void Fill(Pixels& p, int32_t left, int32_t top, int32_t right, int32_t bottom, const Inside& inside,
          const Paint& paint) {
  for (int32_t y = std::max(top, 0); y < std::min(bottom, p.height); ++y)
    for (int32_t x = std::max(left, 0); x < std::min(right, p.width); ++x) {
      int hits = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) hits += inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4);
      if (hits) Over(p, x, y, paint(x + 0.5, y + 0.5), hits / 16.0);
    }
}

Inside RoundedRect(double left, double top, double right, double bottom, double radius) {
  return [=](double x, double y) {
    if (x < left || x >= right || y < top || y >= bottom) return false;
    const double cx = std::clamp(x, left + radius, right - radius);
    const double cy = std::clamp(y, top + radius, bottom - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
}

Inside Circle(double cx, double cy, double radius) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; };
}

// A stroke of the width from (x0, y0) to (x1, y1), round at its ends.
Inside Stroke(double x0, double y0, double x1, double y1, double width) {
  return [=](double x, double y) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
    return ex * ex + ey * ey <= width * width / 4;
  };
}

Paint Solid(const Colour& c) {
  return [=](double, double) { return c; };
}
Paint Vertical(const Colour& top, const Colour& bottom, double y0, double y1) {
  return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// Deterministic pseudo-random numbers, as the product's data use.
struct Lcg {
  uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 24);
  }
};

// A planet lit from the top left.
void Planet(Pixels& p, double cx, double cy, double radius, const Colour& colour) {
  Fill(p, int32_t(cx - radius) - 1, int32_t(cy - radius) - 1, int32_t(cx + radius) + 2, int32_t(cy + radius) + 2,
       Circle(cx, cy, radius), [=](double x, double y) {
         const double nx = (x - cx) / radius, ny = (y - cy) / radius;
         const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
         const double light = std::max(0.0, -0.55 * nx - 0.55 * ny + 0.63 * nz);
         // Bands across it, as on a gas giant.
         const double band = 0.9 + 0.1 * std::sin(ny * 14 + nx * 2);
         return Scaled(colour, (0.18 + 0.82 * light) * band);
       });
}

struct Scene {
  Colour top, bottom;  // the sky's gradient
  double planetX, planetY, planetRadius;
  Colour planet;
  uint32_t starSeed;
};

Pixels Sky(int32_t width, int32_t height, const Scene& scene) {
  Pixels p(width, height, 0xFF000000u);
  Fill(p, 0, 0, width, height, [](double, double) { return true; }, Vertical(scene.top, scene.bottom, 0, height));
  Lcg random{scene.starSeed};
  const int stars = width * height / 2500;
  for (int i = 0; i < stars; ++i) {
    const double x = random.Next() * width, y = random.Next() * height;
    const double r = 0.5 + random.Next() * 1.1;
    const double shine = 150 + random.Next() * 105;
    Fill(p, int32_t(x - r) - 1, int32_t(y - r) - 1, int32_t(x + r) + 2, int32_t(y + r) + 2, Circle(x, y, r),
         Solid({shine, shine, std::min(255.0, shine + 30), 255}));
  }
  Planet(p, scene.planetX * width, scene.planetY * height, scene.planetRadius * height, scene.planet);
  return p;
}

// A page's backdrop: the sky with a darker band under the title and a frame round the window.
Pixels Backdrop(const Scene& scene) {
  Pixels p = Sky(800, 600, scene);
  Fill(p, 0, 0, 800, 96, [](double, double) { return true; },
       Vertical({4, 8, 20, 200}, {4, 8, 20, 0}, 0, 96));
  const Inside frame = RoundedRect(4, 4, 796, 596, 18);
  const Inside inner = RoundedRect(7, 7, 793, 593, 15);
  Fill(p, 0, 0, 800, 600, [&](double x, double y) { return frame(x, y) && !inner(x, y); },
       Solid({120, 160, 210, 255}));
  return p;
}

const Colour kEdge{140, 190, 240, 255};

// A button face in one of its states: rounded, a gradient of the state's colours, a light edge.
Pixels Button(int32_t width, int32_t height, const Colour& top, const Colour& bottom, double opacity) {
  Pixels p(width, height, 0);
  const double w = width, h = height;
  Fill(p, 0, 0, width, height, RoundedRect(0, 0, w, h, 10), Solid({kEdge.r, kEdge.g, kEdge.b, 255 * opacity}));
  Fill(p, 0, 0, width, height, RoundedRect(2, 2, w - 2, h - 2, 8), [=](double x, double y) {
    Colour c = Vertical(top, bottom, 2, h - 2)(x, y);
    c.a = 255 * opacity;
    return c;
  });
  return p;
}

Pixels CheckBox(bool on) {
  Pixels p(24, 24, 0);
  Fill(p, 0, 0, 24, 24, RoundedRect(1, 1, 23, 23, 4), Solid(kEdge));
  Fill(p, 0, 0, 24, 24, RoundedRect(3, 3, 21, 21, 3), Solid({16, 32, 56, 255}));
  if (on) {
    Fill(p, 0, 0, 24, 24, Stroke(6, 12.5, 10.5, 17, 3.2), Solid({255, 196, 64, 255}));
    Fill(p, 0, 0, 24, 24, Stroke(10.5, 17, 18, 6.5, 3.2), Solid({255, 196, 64, 255}));
  }
  return p;
}

Pixels Radio(bool on) {
  Pixels p(24, 24, 0);
  Fill(p, 0, 0, 24, 24, Circle(12, 12, 11), Solid(kEdge));
  Fill(p, 0, 0, 24, 24, Circle(12, 12, 9), Solid({16, 32, 56, 255}));
  if (on) Fill(p, 0, 0, 24, 24, Circle(12, 12, 5), Solid({255, 196, 64, 255}));
  return p;
}

Pixels Bar(const Colour& top, const Colour& bottom) {
  Pixels p(560, 24, 0);
  Fill(p, 0, 0, 560, 24, RoundedRect(0, 0, 560, 24, 12), Vertical(top, bottom, 0, 24));
  return p;
}

// A round window button with its sign: a line (minimise) or a cross (close).
Pixels WindowButton(bool close) {
  Pixels p(28, 28, 0);
  Fill(p, 0, 0, 28, 28, Circle(14, 14, 13), Solid(close ? Colour{190, 60, 50, 255} : Colour{60, 110, 170, 255}));
  const Colour sign{240, 240, 240, 255};
  if (close) {
    Fill(p, 0, 0, 28, 28, Stroke(9, 9, 19, 19, 3), Solid(sign));
    Fill(p, 0, 0, 28, 28, Stroke(19, 9, 9, 19, 3), Solid(sign));
  } else {
    Fill(p, 0, 0, 28, 28, Stroke(8, 17, 20, 17, 3), Solid(sign));
  }
  return p;
}

// The arrow of a slideshow step button, pointing left or right.
Pixels Arrow(bool right) {
  Pixels p(32, 32, 0);
  Fill(p, 0, 0, 32, 32, Circle(16, 16, 15), Solid({30, 60, 100, 220}));
  const double tip = right ? 22 : 10, back = right ? 12 : 20;
  Fill(p, 0, 0, 32, 32, Stroke(back, 9, tip, 16, 3.5), Solid(kEdge));
  Fill(p, 0, 0, 32, 32, Stroke(tip, 16, back, 23, 3.5), Solid(kEdge));
  return p;
}

// The comet that crosses the main page: a bright head and a fading tail to its left.
Pixels Comet() {
  Pixels p(72, 24, 0);
  Fill(p, 0, 0, 72, 24, [](double x, double y) { return std::abs(y - 12) < 2 + x / 12 * 0.6 && x < 62; },
       [](double x, double) { return Colour{200, 230, 255, 230 * x / 62 * x / 62}; });
  Fill(p, 0, 0, 72, 24, Circle(62, 12, 7), Solid({255, 255, 235, 255}));
  return p;
}

// The translucent panel that the options lie on.
Pixels Panel() {
  Pixels p(400, 250, 0);
  Fill(p, 0, 0, 400, 250, RoundedRect(0, 0, 400, 250, 14), Solid({kEdge.r, kEdge.g, kEdge.b, 170}));
  Fill(p, 0, 0, 400, 250, RoundedRect(2, 2, 398, 248, 12), Solid({6, 14, 30, 170}));
  return p;
}

// The window's hit mask: white inside the rounded window, black in its corners, 24 bits.
Pixels Mask() {
  Pixels p(800, 600, 0xFF000000u);
  Fill(p, 0, 0, 800, 600, RoundedRect(4, 4, 796, 596, 18), Solid({255, 255, 255, 255}));
  // Only full pixels count: a mask pixel is in or out.
  for (size_t i = 0; i < p.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) p.rgba[i + c] = p.rgba[i] == 255 ? 255 : 0;
  return p;
}

// The turning logo: a planet with a moon on its orbit, frame by frame, on a round badge. The
// badge is opaque in every frame and its corners clear in every frame, so that a frame drawn over
// the one before leaves nothing of it.
std::vector<Pixels> Logo() {
  std::vector<Pixels> frames;
  constexpr int kFrames = 12;
  for (int i = 0; i < kFrames; ++i) {
    Pixels p(96, 96, 0);
    Fill(p, 0, 0, 96, 96, Circle(48, 48, 46), Solid(kEdge));
    Fill(p, 0, 0, 96, 96, Circle(48, 48, 44), Vertical({8, 18, 44, 255}, {24, 50, 90, 255}, 4, 92));
    const double angle = 2 * M_PI * i / kFrames;
    const double mx = 48 + 34 * std::cos(angle), my = 48 + 12 * std::sin(angle);
    const bool behind = std::sin(angle) < 0;
    const auto moon = [&] { Fill(p, 0, 0, 96, 96, Circle(mx, my, 5), Solid({220, 225, 235, 255})); };
    if (behind) moon();
    Planet(p, 48, 48, 22, {240, 150, 60, 255});
    if (!behind) moon();
    frames.push_back(std::move(p));
  }
  return frames;
}

// The sunken box behind the folder page's edit field.
Pixels FieldBox() {
  Pixels p(508, 36, 0);
  Fill(p, 0, 0, 508, 36, RoundedRect(0, 0, 508, 36, 6), Solid(kEdge));
  Fill(p, 0, 0, 508, 36, RoundedRect(2, 2, 506, 34, 5), Solid({6, 14, 30, 235}));
  return p;
}

// A slide's caption strip; its colour marks which slide it goes with.
Pixels Caption(const Colour& colour) {
  Pixels p(360, 36, 0);
  Fill(p, 0, 0, 360, 36, RoundedRect(0, 0, 360, 36, 8), Solid({6, 14, 30, 190}));
  Fill(p, 0, 0, 360, 36, RoundedRect(10, 14, 350, 22, 4), Solid(colour));
  return p;
}

const Scene kMain{{8, 16, 40}, {30, 58, 100}, 0.82, 0.86, 0.42, {230, 140, 60}, 0x6d61696e};
const Scene kInfo{{10, 12, 36}, {40, 44, 90}, 0.1, 0.95, 0.3, {110, 170, 220}, 0x696e666f};
const Scene kInstalling{{6, 20, 30}, {20, 70, 80}, 0.9, 0.15, 0.2, {200, 90, 160}, 0x696e7374};
const Scene kComplete{{30, 12, 40}, {90, 40, 70}, 0.92, 0.62, 0.3, {250, 190, 90}, 0x646f6e65};

}  // namespace

bool Add(std::vector<Entry>* tome, std::string* error) {
  namespace Fix = Corvanta::Frontend::Test;
  const auto png = [](const Pixels& p) { return Fix::EncodePng(p); };
  const auto jpeg = [](const Pixels& p) { return Fix::EncodeJpeg(p, Fix::JpegKind::kColour, 90); };
  struct Picture {
    const char* name;
    Bytes data;
  } pictures[] = {
      {"MainBackdrop.jpg", jpeg(Backdrop(kMain))},
      {"InfoBackdrop.jpg", jpeg(Backdrop(kInfo))},
      {"InstallingBackdrop.jpg", jpeg(Backdrop(kInstalling))},
      {"CompleteBackdrop.jpg", jpeg(Backdrop(kComplete))},
      {"Button.png", png(Button(200, 44, {50, 100, 160}, {24, 56, 96}, 1))},
      {"ButtonOver.png", png(Button(200, 44, {70, 140, 210}, {36, 84, 140}, 1))},
      {"ButtonDown.png", png(Button(200, 44, {20, 48, 84}, {36, 76, 120}, 1))},
      {"ButtonDisabled.png", png(Button(200, 44, {90, 90, 96}, {60, 60, 66}, 0.6))},
      {"CheckBox.png", png(CheckBox(false))},
      {"CheckBoxOn.png", png(CheckBox(true))},
      {"Radio.png", png(Radio(false))},
      {"RadioOn.png", png(Radio(true))},
      {"ProgressEmpty.png", png(Bar({20, 34, 56}, {34, 52, 80}))},
      {"ProgressFull.png", png(Bar({255, 200, 90}, {220, 120, 40}))},
      {"Minimise.png", png(WindowButton(false))},
      {"Close.png", png(WindowButton(true))},
      {"PrevSlide.png", png(Arrow(false))},
      {"NextSlide.png", png(Arrow(true))},
      {"Comet.png", png(Comet())},
      {"Panel.png", png(Panel())},
      {"FieldBox.png", png(FieldBox())},
      {"Mask.png", Fix::EncodePng(Mask(), {.alpha = false})},
      {"Logo.mng", Fix::EncodeMng(Logo(), 100, true)},
      {"Slide1.jpg", jpeg(Sky(360, 200, {{10, 20, 50}, {50, 80, 130}, 0.7, 0.6, 0.35, {230, 140, 60}, 1}))},
      {"Slide2.jpg", jpeg(Sky(360, 200, {{20, 10, 30}, {80, 40, 60}, 0.3, 0.7, 0.45, {120, 200, 140}, 2}))},
      {"Slide3.jpg", jpeg(Sky(360, 200, {{5, 25, 35}, {30, 90, 100}, 0.5, 1.1, 0.7, {200, 200, 230}, 3}))},
      {"SlideText1.png", png(Caption({230, 140, 60, 255}))},
      {"SlideText2.png", png(Caption({120, 200, 140, 255}))},
      {"SlideText3.png", png(Caption({200, 200, 230, 255}))},
  };
  for (Picture& picture : pictures) {
    if (picture.data.empty()) return *error = std::string("cannot encode the picture ") + picture.name, false;
    tome->push_back({std::string("InstallCD\\ALL\\") + kFolder + picture.name, Storage::kStored,
                     std::move(picture.data)});
  }
  return true;
}

}  // namespace DemoTools::Pictures
