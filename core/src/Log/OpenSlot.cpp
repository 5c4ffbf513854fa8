// Choosing a slot, expanding a file name into a path, opening the file with its header.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Corvanta/Error.h"
#include "Corvanta/Memory.h"
#include "Corvanta/Time.h"
#include "Log/LogFiles.h"
#include "Log/LogState.h"

namespace Corvanta::Log {
namespace {
// The slot written longest ago among those open (or closed); ties keep the lower index.
Slot* Stalest(State& state, bool open, uint64_t now) {
  Slot* best = nullptr;
  for (Slot& slot : state.slots) {
    if ((slot.file != nullptr) != open) continue;
    if (!best || now - slot.written > now - best->written) best = &slot;
  }
  return best;
}

void WriteText(Slot& slot, HeaderFunction function) {
  if (!function) return;
  char* text = function();
  if (!text) return;
  if (std::fputs(text, slot.file) >= 0) slot.size += std::strlen(text);
  Memory::Free(text);
}

uint64_t SizeOf(FILE* file) {
  struct stat info {};
  return file && fstat(fileno(file), &info) == 0 ? uint64_t(info.st_size) : 0;
}
}  // namespace

void BoundSlot(Slot& slot) {
  CloseSlot(slot);
  // A log that cannot be cut goes on growing rather than losing its entries.
  (void)Internal::CutLogFile(slot.path, kMaxLogBytes, kKeptLogBytes);
  // Its header flag stays: the entries go on without a second header.
  slot.file = Internal::OpenLogFile(slot.path, "a");
  slot.size = SizeOf(slot.file);
}

Slot* FindSlot(State& state, const char* name, uint64_t now) {
  for (Slot& slot : state.slots)
    if (slot.used && slot.name == name) return &slot;
  for (Slot& slot : state.slots)
    if (!slot.used) return &slot;
  if (Slot* closed = Stalest(state, false, now)) return closed;
  Slot* open = Stalest(state, true, now);
  CloseSlot(*open);
  return open;
}

bool ExpandName(State& state, int32_t type, const char* name, std::string* out) {
  std::string copy(name);
  std::replace(copy.begin(), copy.end(), '\\', '/');
  size_t slash = copy.find_last_of('/');
  bool hasFolder = slash != std::string::npos;
  std::string folderPart = hasFolder ? copy.substr(0, slash) : std::string();
  std::string filePart = hasFolder ? copy.substr(slash + 1) : copy;

  const Descriptor& zero = state.types[0];
  const Descriptor& own = state.types[size_t(type)];
  const std::string* base = zero.hasDirectory ? &zero.directory : nullptr;
  const std::string* typeFolder = (type != 0 && own.hasDirectory) ? &own.directory : base;

  std::string output;
  bool absolute = hasFolder && copy[0] == '/';
  if (!absolute && typeFolder) {
    bool baseAbsolute = base && !base->empty() && (*base)[0] == '/';
    bool typeAbsolute = !typeFolder->empty() && (*typeFolder)[0] == '/';
    if (!base || !baseAbsolute || typeAbsolute)
      output = *typeFolder;
    else
      output = *base + *typeFolder;
  }
  if (hasFolder) {
    if (!output.empty() && output.back() != '/' && !folderPart.empty() && folderPart[0] != '/') output += '/';
    output += folderPart;
    output += '/';
  }
  if (!output.empty() && !Internal::CreateFolders(output)) return false;

  Time::Calendar start{};
  // A time outside the calendar leaves the zeroed fields.
  (void)Time::ToCalendar(state.startTime, &start);
  for (size_t i = 0; i < filePart.size(); ++i) {
    char c = filePart[i];
    if (c != '%') {
      output += c;
      continue;
    }
    if (++i >= filePart.size()) break;  // a '%' at the end is dropped
    char field[32];
    switch (filePart[i]) {
      case '%':
        output += '%';
        break;
      case 'Y':
        std::snprintf(field, sizeof field, "%02d%02d%02d", start.year % 100, start.month, start.day);
        output += field;
        break;
      case 'T':
        std::snprintf(field, sizeof field, "%02d%02d%02d-%02d%02d%02d", start.year % 100, start.month, start.day,
                      start.hour, start.minute, start.second);
        output += field;
        break;
      default:
        break;  // an unknown pattern is dropped whole
    }
  }
  std::replace(output.begin(), output.end(), '\\', '/');
  if (output.size() >= kMaxPath)
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile,
                       "Log file name \"%s\" gives a path of %zu characters; at most %zu are allowed", name,
                       output.size(), kMaxPath - 1);
  *out = output;
  return true;
}

Slot* OpenSlot(State& state, int32_t type, const char* name) {
  uint64_t now = Time::GetElapsedMs();
  Slot* slot = FindSlot(state, name, now);
  if (slot->file) return slot;
  std::string path;
  if (!ExpandName(state, type, name, &path)) return nullptr;
  slot->used = true;
  slot->name = name;
  slot->path = path;
  slot->opened = slot->written = now;
  slot->type = type;

  const char* mode = SettingOf(state, type, &Descriptor::mode);
  bool appending = mode && mode[0] == 'a';
  // A plain look, not a request through the file stack: a missing file is the normal case here
  // and is no failure to record.
  struct stat info {};
  bool existed = appending && lstat(path.c_str(), &info) == 0;
  // A log left too large by earlier runs is cut down before this run adds to it.
  if (existed) (void)Internal::CutLogFile(path, kMaxLogBytes, kKeptLogBytes);
  slot->file = Internal::OpenLogFile(path, mode);
  if (!slot->file) return nullptr;
  slot->size = SizeOf(slot->file);
  if (!slot->headerWritten) {
    WriteText(*slot, SettingOf(state, type, &Descriptor::header));
    slot->headerWritten = 1;
  } else if (!existed) {
    WriteText(*slot, SettingOf(state, type, &Descriptor::subHeader));
  }
  return slot;
}

}  // namespace Corvanta::Log
