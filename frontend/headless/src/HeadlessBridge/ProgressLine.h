// The progress of a headless run as text: on a terminal one line that rewrites itself (bar,
// percent, current text), elsewhere one line for each step (a new whole percent or a new text).
// Any thread; every write is under the line's lock.
#pragma once
#include <cstdio>
#include <mutex>
#include <string>

namespace Corvanta::Frontend {

class ProgressLine {
 public:
  ProgressLine(FILE* out, bool terminal);
  // 0..1; values outside are clamped.
  void SetFraction(float fraction);
  void SetText(const std::string& text);
  // Writes the text as a line of its own; on a terminal the progress line is finished first
  // and drawn again below it.
  void PrintLine(const std::string& text);
  // On a terminal, finishes the progress line so that other output starts on a line of its own;
  // the next change draws it again below.
  void Break();

 private:
  void Show();  // with mutex_ held
  int Columns() const;

  FILE* out_;
  bool terminal_;
  std::mutex mutex_;
  float fraction_ = 0.0f;  // guarded by mutex_, as are the fields below
  std::string text_;
  bool shown_ = false;     // something has been drawn since the last finished line
  int lastPercent_ = -1;   // what the last step line showed
  std::string lastText_;
};

}  // namespace Corvanta::Frontend
