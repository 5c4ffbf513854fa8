#include "HeadlessBridge/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "Corvanta/Frontend/Headless/HeadlessBridge.h"

namespace Corvanta::Frontend {
namespace {

constexpr int kBarWidth = 30;

// At most `bytes` bytes of the text, never splitting a UTF-8 character.
std::string Cut(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Control characters would move the cursor and break the line.
std::string Printable(const std::string& text) {
  std::string out = ShownText(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

}  // namespace

ProgressLine::ProgressLine(FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

int ProgressLine::Columns() const {
  winsize size{};
  if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void ProgressLine::SetFraction(float fraction) {
  std::lock_guard<std::mutex> hold(mutex_);
  fraction_ = std::clamp(fraction, 0.0f, 1.0f);
  Show();
}

void ProgressLine::SetText(const std::string& text) {
  std::lock_guard<std::mutex> hold(mutex_);
  text_ = Printable(text);
  Show();
}

void ProgressLine::PrintLine(const std::string& text) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (terminal_ && shown_) std::fputs("\r\x1b[K", out_);
  std::fprintf(out_, "%s\n", ShownText(text).c_str());
  std::fflush(out_);
  if (terminal_ && shown_) Show();
}

void ProgressLine::Break() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!terminal_ || !shown_) return;
  std::fputs("\n", out_);
  std::fflush(out_);
  shown_ = false;
}

void ProgressLine::Show() {
  int percent = static_cast<int>(fraction_ * 100.0f);
  if (!terminal_) {
    if (percent == lastPercent_ && text_ == lastText_) return;
    lastPercent_ = percent;
    lastText_ = text_;
    std::fprintf(out_, "%3d%%  %s\n", percent, text_.c_str());
    std::fflush(out_);
    return;
  }
  int filled = static_cast<int>(fraction_ * kBarWidth);
  std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] ";
  char number[8];
  std::snprintf(number, sizeof number, "%3d%%", percent);
  line += number;
  // One column stays free: a line that fills the terminal's width would wrap on some terminals.
  int room = Columns() - static_cast<int>(line.size()) - 3;
  if (room > 0 && !text_.empty()) line += "  " + Cut(text_, size_t(room));
  // Back to the start of the line, the new line over the old one, the rest of the old one erased.
  std::fprintf(out_, "\r%s\x1b[K", line.c_str());
  std::fflush(out_);
  shown_ = true;
}

}  // namespace Corvanta::Frontend
