// Documents from outside: the fuzzer's bytes are the HTML. They are read and the document's
// promises checked (no empty block, no empty run, a break alone in its run, no control
// character); a crash, a leak, a read past a buffer, undefined behaviour or a loop is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Corvanta/Frontend/Window/HtmlReader.h"

namespace W = Corvanta::Frontend::Window;

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  W::HtmlDocument document;
  std::string error;
  if (!W::ReadHtml(std::string_view(reinterpret_cast<const char*>(data), size), &document, &error)) return 0;
  for (const W::HtmlBlock& block : document.blocks) {
    Check(!block.runs.empty(), "a block has runs");
    Check(block.level >= 0 && block.level <= W::kMaxListDepth, "levels stay within bounds");
    for (const W::HtmlRun& run : block.runs) {
      Check(!run.text.empty(), "a run has text");
      if (run.text == "\n") continue;
      for (char c : run.text) Check(uint8_t(c) >= 0x20 && c != 0x7F, "no control character in text");
    }
  }
  return 0;
}
