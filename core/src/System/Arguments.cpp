// The argument vector: the process's own arguments, then those its launcher saved for it.
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/System.h"
#include "System/SystemInternal.h"

namespace Corvanta::System {
namespace {
void Append(const char* bytes, size_t length, ArgumentList* list, std::vector<size_t>* starts) {
  starts->push_back(list->text.size());
  list->text.insert(list->text.end(), bytes, bytes + length);
  list->text.push_back('\0');
}

std::vector<std::string> CommandLine() {
  std::vector<std::string> arguments;
  std::string text;
  if (!Internal::ReadWholeFile("/proc/self/cmdline", &text, 64u << 20)) return arguments;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find('\0', position);
    if (end == std::string::npos) end = text.size();
    arguments.emplace_back(text, position, end - position);
    position = end + 1;
  }
  return arguments;
}
}  // namespace

void Internal::BuildArgumentList(const std::vector<std::string>& raw, const char* saved, ArgumentList* list) {
  list->pointers.clear();
  list->text.clear();
  std::vector<size_t> starts;
  for (const std::string& argument : raw) {
    // Process serial numbers handed over by a desktop launcher are no arguments of ours.
    if (argument.empty() || argument.compare(0, 5, "-psn_") == 0) continue;
    Append(argument.data(), argument.size(), list, &starts);
  }
  if (saved) {
    const char* p = saved;
    while (*p) {
      const char* end = std::strchr(p, '\n');
      size_t length = end ? size_t(end - p) : std::strlen(p);
      if (length) Append(p, length, list, &starts);
      p += length;
      while (*p == '\n') ++p;
    }
  }
  // Pointers only now: the text array may have moved while it grew.
  for (size_t start : starts) list->pointers.push_back(list->text.data() + start);
}

void GetArguments(ArgumentList* list) {
  if (!list) return;
  std::string saved;
  bool readSaved = !OpenApplicationAvailable();
  if (readSaved) saved = LoadSavedArguments();
  Internal::BuildArgumentList(CommandLine(), readSaved ? saved.c_str() : nullptr, list);
}

}  // namespace Corvanta::System
