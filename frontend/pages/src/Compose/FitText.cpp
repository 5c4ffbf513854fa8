// Fitting texts and paths into a width with an ellipsis.
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/String.h"
#include "Text/MeasureText.h"

namespace Corvanta::Frontend {
namespace {

// The byte count moved back to the start of its UTF-8 character: a cut inside one would show a
// broken letter.
size_t CharacterStart(const std::string& text, size_t count) {
  while (count > 0 && count < text.size() && (uint8_t(text[count]) & 0xC0) == 0x80) --count;
  return count;
}

bool Fits(Font* font, float size, const std::string& text, int32_t width) {
  return Internal::MeasureText(font, text.c_str(), size).x <= width;
}

}  // namespace

bool InstallerUI::FitText(Vector2I maximum, Font* font, float size, std::string& text, const char* suffix) {
  const std::string tail = suffix ? suffix : "";
  const Vector2I e = Internal::MeasureText(font, (text + tail).c_str(), size);
  if (e.y > maximum.y) return false;
  if (e.x <= maximum.x) return true;  // fits: no suffix
  // No width (a maximum below the text's own margin) holds anything, and the estimate below
  // needs a positive one.
  if (maximum.x <= 0) return false;
  const size_t n = text.size() + tail.size();
  const size_t s = tail.size();
  // Estimated in proportion, then moved a character at a time; e.x > maximum.x, so k < n.
  size_t k = size_t((uint64_t(n) * uint64_t(maximum.x)) / uint64_t(e.x));
  if (k <= s) return false;
  const auto candidate = [&](size_t count) { return text.substr(0, CharacterStart(text, count - s)) + tail; };
  std::string best = candidate(k);
  if (!Fits(font, size, best, maximum.x)) {
    do {
      if (--k <= s) return false;
      best = candidate(k);
    } while (!Fits(font, size, best, maximum.x));
  } else {
    while (k + 1 <= n) {
      std::string longer = candidate(k + 1);
      if (!Fits(font, size, longer, maximum.x)) break;
      best = std::move(longer);
      ++k;
    }
  }
  text = std::move(best);
  return true;
}

bool InstallerUI::FitPathLabel(Vector2I maximum, Font* font, float size, std::string& path) {
  const Vector2I e = Internal::MeasureText(font, path.c_str(), size);
  if (e.y > maximum.y) return false;
  if (e.x < maximum.x) return true;  // exactly as wide is shortened
  const bool network = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> components;
  (void)Installer::SplitPathComponents(path, &components);
  const char separator = String::GetPathSeparator(path.c_str());
  if (components.size() == 1) return FitText(maximum, font, size, path, "...");

  std::string built = path;
  for (;;) {
    // A volume keeps its name; the last component, the file or folder itself, always stays.
    const size_t drop = !components.empty() && components[0] == "Volumes" ? 2 : 1;
    if (components.size() < 2 || drop >= components.size() - 1) {
      path = built;
      return FitText(maximum, font, size, path, "...");
    }
    built = network ? "\\\\" : absolute ? "/" : "";
    for (size_t i = 0; i < components.size(); ++i) {
      if (i > 0) built += separator;
      built += i == drop ? std::string("...") : components[i];
    }
    components.erase(components.begin() + ptrdiff_t(drop));
    if (Fits(font, size, built, maximum.x)) {
      path = built;
      return true;
    }
  }
}

}  // namespace Corvanta::Frontend
