// The manifest reader: the text cut into items, every value that names a place checked, and the
// manifest filled only when every line was accepted.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Corvanta/Network/Manifests.h"
#include "Corvanta/String.h"

namespace Corvanta::Streaming {
namespace {
using Manifests::FileItem;
using Manifests::ManifestItem;
using Manifests::ParameterItem;
using Manifests::ServerItem;
using Manifests::ServerPathItem;

// Reads the manifest text line by line into a temporary Parsed and hands the items to the
// ManifestInfo only after the last line has been accepted. A line without a leading tab opens a
// section, and tabbed lines give keys to the item that Open points at. CloseSection runs the file
// or server checks once the keys are complete, which is at the next section line or the end of the
// text. Failures go through Refuse, which names the source and line.
struct Parsed {
  std::vector<std::pair<int32_t, std::unique_ptr<FileItem>>> files;  // line numbers
  std::vector<std::pair<int32_t, std::unique_ptr<ServerItem>>> servers;
  std::vector<std::unique_ptr<ServerPathItem>> serverPaths;
  std::vector<std::unique_ptr<ParameterItem>> parameters;
};

// Returns false in each case, so a caller can report and fail in one statement. A null error just
// drops the message.
bool Refuse(std::string* error, const ManifestSource& source, int32_t line, const std::string& why) {
  if (error) *error = source.name + ", line " + std::to_string(line) + ": " + why;
  return false;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return String::PrefixEqualNoCase(text.c_str(), prefix, std::strlen(prefix));
}

// A relative path whose components stay inside the folder it is joined to ("" is allowed).
bool IsSafeRelative(const std::string& path) {
  if (path.empty()) return true;
  // Refuses rooted paths and drive forms such as "C:x", which would replace the folder instead of
  // extending it.
  if (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':')) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    // Compares whole components: "a/../b" is refused, while "a..b" passes.
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Accepts "12" and "-5" but not "", "-", "+5" or "12x". The atoi family would take the leading
// digits of "12x" without complaint, so this runs first.
bool IsWholeNumber(const std::string& text) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  return i < text.size() && std::all_of(text.begin() + i, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "H:MM@weight".
bool ParseTimeSlot(const std::string& text, Manifests::TimeSlot* slot) {
  const size_t at = text.find('@'), colon = text.find(':');
  // The colon must come before the '@'. "8:30@50" splits into hour 8, minute 30 and weight 50.
  if (at == std::string::npos || colon == std::string::npos || colon > at) return false;
  const std::string hour = text.substr(0, colon), minute = text.substr(colon + 1, at - colon - 1);
  const std::string weight = text.substr(at + 1);
  if (!IsWholeNumber(hour) || !IsWholeNumber(minute) || !IsWholeNumber(weight)) return false;
  const int h = std::atoi(hour.c_str()), m = std::atoi(minute.c_str());
  if (h < 0 || h > 23 || m < 0 || m > 59) return false;
  slot->start = ParseTimeOfDay(text.substr(0, at).c_str());
  // A weight of 0 or below is accepted and makes PickServer pass over the server during that slot.
  slot->weight = std::atoi(weight.c_str());
  return true;
}

// The checks of a file item once all its keys are read.
bool CheckFile(FileItem* item, const ManifestSource& source, int32_t line, std::string* error) {
  // A file section without a name key takes the name from its section line.
  if (item->name.empty()) item->name = item->ItemName();
  if (item->name.empty() || item->name.find_first_of("/\\") != std::string::npos)
    return Refuse(error, source, line, "the file '" + item->ItemName() + "' has no plain name");
  // The name is tested too, because ".." holds no separator and passes the check above.
  if (!IsSafeRelative(item->name) || !IsSafeRelative(item->path))
    return Refuse(error, source, line, "the path of '" + item->ItemName() + "' leaves the streaming folder");
  if (item->size < 0) return Refuse(error, source, line, "the size of '" + item->ItemName() + "' is negative");
  // Both values below 0 mean that no layout was given. Otherwise both must be above 0, so one key
  // alone is not enough. A block of 4096 with a part of 65536 passes, as 65536 is 16 whole blocks.
  // The zero tests stand before the remainder to keep it from dividing by zero.
  if (item->blockSize >= 0 || item->partSize >= 0) {
    // The layout of the first network issue's rule: B and P above 0, P a whole number of blocks.
    if (item->blockSize <= 0 || item->partSize <= 0 || item->blockSize > INT32_MAX || item->partSize > INT32_MAX ||
        item->partSize % item->blockSize != 0)
      return Refuse(error, source, line, "the chunk layout of '" + item->ItemName() + "' is not usable");
    item->layout = std::make_shared<const Transport::ChunkLayout>(
        Transport::ChunkLayout{int32_t(item->blockSize), int32_t(item->partSize)});
  }
  // Root "/data", path "maps\a\" and name "b.bin" become "/data/maps/a/b.bin".
  std::string full = source.streamingRoot;
  for (const std::string* part : {&item->path, &item->name}) {
    std::string p = *part;
    std::replace(p.begin(), p.end(), '\\', '/');
    while (!p.empty() && p.front() == '/') p.erase(0, 1);
    while (!p.empty() && p.back() == '/') p.pop_back();
    // An empty path adds nothing, not even a separator.
    if (p.empty()) continue;
    if (full.empty() || full.back() != '/') full += '/';
    full += p;
  }
  item->fullPath = full;
  // Set only after all checks have passed; FindActiveFile returns no item without it.
  item->active = true;
  return true;
}

bool CheckServer(ServerItem* item, const ManifestSource& source, int32_t line, std::string* error) {
  const std::string& location = item->location;
  if (StartsWith(location, "file://")) {
    if (source.fetchedOverHttp)
      return Refuse(error, source, line, "the server '" + item->ItemName() + "' names a local folder, which a manifest from a server may not");
  } else if (!StartsWith(location, "http://")) {
    return Refuse(error, source, line, "the server '" + item->ItemName() + "' has no http:// or file:// location");
  }
  if (!item->timeslotid.empty()) {
    // The constructor's all-day slot must go, or it would still give the server a weight before
    // its first listed slot.
    item->timeSlots.clear();
    for (const std::string& text : item->timeslotid) {
      Manifests::TimeSlot slot{};
      if (!ParseTimeSlot(text, &slot))
        return Refuse(error, source, line, "the time slot '" + text + "' is not of the form H:MM@weight");
      item->timeSlots.push_back(slot);
    }
    // PickServer stops at the first slot still to come, so the order matters. The sort is stable,
    // so of two slots with the same start the later line wins: 8:00@10 followed by 8:00@40 gives
    // 40.
    std::stable_sort(item->timeSlots.begin(), item->timeSlots.end(),
                     [](const Manifests::TimeSlot& a, const Manifests::TimeSlot& b) { return a.start < b.start; });
  }
  return true;
}

// What the item of the current section is, to check when its section ends.
struct Open {
  // Set for all four kinds of section, while file and server are set only for their own kind and
  // tell CloseSection which check to run.
  ManifestItem* item = nullptr;
  FileItem* file = nullptr;
  ServerItem* server = nullptr;
  int32_t line = 0;
};

// With no section open it succeeds. Open is reset even after a failure, so no item is checked
// twice. Errors carry the line of the section head, not of the last key.
bool CloseSection(Open* open, const ManifestSource& source, std::string* error) {
  bool ok = true;
  if (open->file) ok = CheckFile(open->file, source, open->line, error);
  if (open->server) ok = CheckServer(open->server, source, open->line, error);
  *open = Open{};
  return ok;
}
}  // namespace

bool ReadManifest(ManifestInfo* info, const std::string& text, const ManifestSource& source, std::string* error) {
  if (!info) return false;
  // Later steps pass the text on as C strings, which would end silently at a NUL.
  if (text.find('\0') != std::string::npos) {
    const int32_t line = int32_t(std::count(text.begin(), text.begin() + text.find('\0'), '\n')) + 1;
    return Refuse(error, source, line, "the text holds a NUL byte");
  }
  Parsed parsed;
  Open open;
  int32_t number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // After a last line without a newline this goes one past the size, which ends the loop.
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are skipped and do not end the open section.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;

    // Only a tab marks a key line; one indented with spaces is taken for a section line and
    // refused.
    if (line[0] == '\t') {
      const size_t equals = line.find('=');
      // An equals sign at position 1 directly follows the tab, so the key is empty.
      if (!open.item || equals == std::string::npos || equals == 1)
        return Refuse(error, source, number, open.item ? "a key line without a key" : "a key line outside any section");
      // Split at the first '=', so a value may contain more of them.
      const std::string key = line.substr(1, equals - 1), value = line.substr(equals + 1);
      bool taken;
      // FileItem::ParseKey does not know these two keys, so they are stored here.
      if (open.file && (String::EqualNoCase(key.c_str(), "blocksize") || String::EqualNoCase(key.c_str(), "partsize"))) {
        taken = IsWholeNumber(value);
        (String::EqualNoCase(key.c_str(), "blocksize") ? open.file->blockSize : open.file->partSize) =
            taken ? std::atoll(value.c_str()) : 0;
      } else if (open.file && String::EqualNoCase(key.c_str(), "size") && !IsWholeNumber(value)) {
        taken = false;
      } else {
        taken = open.item->ParseKey(key.c_str(), value.c_str());
      }
      if (!taken) return Refuse(error, source, number, "the key '" + key + "' is not known here or its value is not usable");
      continue;
    }

    // The previous section must be checked before open is pointed at the new item.
    if (!CloseSection(&open, source, error)) return false;
    const size_t equals = line.find('=');
    const std::string section = equals == std::string::npos ? line : line.substr(0, equals);
    const std::string name = equals == std::string::npos ? "" : line.substr(equals + 1);
    open.line = number;
    // Section words must match in exact lower case, unlike keys.
    if (section == "file") {
      auto item = std::make_unique<FileItem>(name);
      // The raw pointer stays good after the move, because moving a unique_ptr leaves the item
      // where it is.
      open.item = open.file = item.get();
      parsed.files.emplace_back(number, std::move(item));
    } else if (section == "server") {
      auto item = std::make_unique<ServerItem>(name);
      open.item = open.server = item.get();
      parsed.servers.emplace_back(number, std::move(item));
    } else if (section == "serverpath") {
      auto item = std::make_unique<ServerPathItem>(name);
      open.item = item.get();
      parsed.serverPaths.push_back(std::move(item));
    } else if (section == "parameter") {
      auto item = std::make_unique<ParameterItem>(name);
      open.item = item.get();
      parsed.parameters.push_back(std::move(item));
    } else {
      return Refuse(error, source, number, "'" + line + "' is no section line");
    }
  }
  // The last section has no following section line to close it.
  if (!CloseSection(&open, source, error)) return false;

  // Every line was accepted: the manifest takes the items.
  for (auto& [line, item] : parsed.files) {
    // The id is negative when the registry is closed or the path cannot be made absolute. Two
    // files whose paths differ only in case share an id, and the later one replaces the earlier.
    const int32_t id = info->Registry().GetPathId(item->fullPath.c_str());
    if (id < 0) return Refuse(error, source, line, "the path '" + item->fullPath + "' cannot be registered");
    info->AddFile(id, std::move(item));
  }
  for (auto& [line, item] : parsed.servers) {
    if (StartsWith(item->location, "http://")) info->Servers()->AddServer(item->location.c_str(), "");
    info->AddServer(std::move(item));
  }
  for (auto& item : parsed.serverPaths) info->AddServerPath(std::move(item));
  for (auto& item : parsed.parameters) info->AddParameter(std::move(item));
  return true;
}

}  // namespace Corvanta::Streaming
