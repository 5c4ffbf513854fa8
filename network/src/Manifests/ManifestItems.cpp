// The manifest items: the keys they take and the text they write.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Corvanta/Network/Manifests.h"
#include "Corvanta/String.h"
#include "Corvanta/Time.h"

namespace Corvanta::Streaming {
namespace {
// Fills the manifest items from key and value pairs and writes files, servers and server paths
// back as text. ReadManifest calls ParseKey once for a key line; false means the item does not
// know the key, and a null value counts as empty. The Write methods first clear the caller's
// buffer with Empty and then add lines with AppendLine, which needs a terminated string to extend.
bool Is(const char* key, const char* name) { return key && String::EqualNoCase(key, name); }

// Appends one formatted line, never past size - 1 characters of the buffer.
void AppendLine(char* buffer, int32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void AppendLine(char* buffer, int32_t size, const char* format, ...) {
  // A single line is limited to 1023 characters; vsnprintf cuts what goes beyond.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  String::AppendBounded(buffer, line, size_t(size));
}

// Leaves a valid empty string even when Write then has nothing to say. Refusing sizes below 1 also
// keeps a negative size from becoming huge in AppendLine's cast to size_t.
bool Empty(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return false;
  buffer[0] = '\0';
  return true;
}
}  // namespace

// The date is fixed, so two results differ only by their clock time. Null or unreadable text gives
// 0:00, and "7" gives 7:00. Ranges are not checked here; ParseTimeSlot does that before it calls.
int64_t ParseTimeOfDay(const char* text) {
  int hour = 0, minute = 0;
  if (text) std::sscanf(text, "%d:%d", &hour, &minute);
  Time::Calendar calendar{};
  calendar.year = 2000;
  calendar.month = 1;
  calendar.day = 1;
  calendar.hour = hour;
  calendar.minute = minute;
  return Time::FromCalendar(calendar);
}

namespace Manifests {

// Repeated validserver and tag keys add up, while for the other keys the last one wins. The number
// functions read "12x" as 12, so ReadManifest checks the form of size beforehand.
bool FileItem::ParseKey(const char* key, const char* value) {
  if (!key) return false;
  const char* v = value ? value : "";
  if (Is(key, "name")) name = v;
  else if (Is(key, "path")) path = v;
  else if (Is(key, "transportitem")) transportitem = v;
  else if (Is(key, "size")) size = std::atoll(v);
  else if (Is(key, "fileversion")) fileversion = std::atoi(v);
  else if (Is(key, "flags")) flags = std::atoi(v);
  else if (Is(key, "priority")) priority = std::atoi(v);
  else if (Is(key, "validserver")) validserver.emplace_back(v);
  else if (Is(key, "tag")) tag.emplace_back(v);
  else return false;
  return true;
}

void FileItem::Write(char* buffer, int32_t size) const {
  // Empty runs first, so a file without a positive size still leaves the buffer cleared. The
  // parameter hides the field, hence this->size.
  if (!Empty(buffer, size) || this->size <= 0) return;
  AppendLine(buffer, size, "file=%s\r\n", ItemName().c_str());
  AppendLine(buffer, size, "\tname=%s\r\n", name.c_str());
  AppendLine(buffer, size, "\tsize=%lld\r\n", static_cast<long long>(this->size));
  AppendLine(buffer, size, "\tfileversion=%d\r\n", fileversion);
  AppendLine(buffer, size, "\tflags=%d\r\n", flags);
  AppendLine(buffer, size, "\tpath=%s\r\n", path.c_str());
  if (!transportitem.empty()) AppendLine(buffer, size, "\ttransportitem=%s\r\n", transportitem.c_str());
  // A negative priority means none was set and is left out.
  if (priority >= 0) AppendLine(buffer, size, "\tpriority=%d\r\n", priority);
  for (const std::string& t : tag) AppendLine(buffer, size, "\ttag=%s\r\n", t.c_str());
}

// Weight 100 from midnight makes a server without time slots eligible all day. CheckServer drops
// this slot once the manifest names its own.
ServerItem::ServerItem(std::string itemName) : ManifestItem(std::move(itemName)) {
  timeSlots.push_back({ParseTimeOfDay("0:00"), 100});
}

// Time slots are only collected as text here; CheckServer turns them into timeSlots when the
// section ends.
bool ServerItem::ParseKey(const char* key, const char* value) {
  if (!key) return false;
  const char* v = value ? value : "";
  if (Is(key, "location")) location = v;
  else if (Is(key, "timeslotid")) timeslotid.emplace_back(v);
  else if (Is(key, "maxretry")) maxretry = std::atoi(v);
  else if (Is(key, "candeactivate")) candeactivate = std::atoi(v);
  else return false;
  return true;
}

// Only the name and location are written, not the retry count, the time slots or candeactivate.
void ServerItem::Write(char* buffer, int32_t size) const {
  if (!Empty(buffer, size)) return;
  AppendLine(buffer, size, "server=%s\r\n", ItemName().c_str());
  AppendLine(buffer, size, "\tlocation=%s\r\n", location.c_str());
}

bool ServerPathItem::ParseKey(const char* key, const char* value) {
  if (!Is(key, "path")) return false;
  path = value ? value : "";
  return true;
}

void ServerPathItem::Write(char* buffer, int32_t size) const {
  if (!Empty(buffer, size)) return;
  AppendLine(buffer, size, "serverpath=%s\r\n", ItemName().c_str());
  AppendLine(buffer, size, "\tpath=%s\r\n", path.c_str());
}

bool ParameterItem::ParseKey(const char* key, const char* value) {
  if (!Is(key, "value")) return false;
  this->value = value ? value : "";
  return true;
}

}  // namespace Manifests
}  // namespace Corvanta::Streaming
