// The element table and its handlers.
#include <mutex>

#include "Corvanta/Network/DownloaderConfig.h"
#include "Corvanta/String.h"

namespace Corvanta::Downloader {
namespace {
std::vector<ElementEntry> table;
std::once_flag tableMade;

// The value of the attribute, or null; the last one of that name counts.
const char* Attribute(const char** attributes, const char* name) {
  const char* found = nullptr;
  for (const char** a = attributes; a && a[0]; a += 2)
    if (String::Equal(a[0], name)) found = a[1];
  return found;
}

bool Given(const char* text) { return text && *text; }

// -1 stands for absent, as an attribute given as -1 does.
int64_t Number(const char** attributes, const char* name) {
  const char* value = Attribute(attributes, name);
  return value ? String::ToInt64(value) : -1;
}
}  // namespace

void InitConfigElementHandlers() {
  std::call_once(tableMade, [] {
    table = {
        {"server", OnServerElement, 0},
        {"version", OnVersionElement, 0},
        {"threshold", OnThresholdElement, 0},
        {"setting", OnSettingElement, 0},
        {"priorityfile", OnPriorityFileElement, 0},
    };
  });
}

const std::vector<ElementEntry>& ConfigElementHandlers() {
  InitConfigElementHandlers();
  return table;
}

// Each "version" element says whether the section it opens is ours: a later section of another
// product does not apply because ours came before it.
void OnVersionElement(ReadingState& state, const char** attributes) {
  bool ours = false;
  for (const char** a = attributes; a && a[0]; a += 2)
    if (String::Equal(a[0], "product") && String::Equal(a[1], state.config->Product().c_str())) ours = true;
  state.applies = ours;
}

void OnServerElement(ReadingState& state, const char** attributes) {
  if (!state.applies) return;
  const char* url = nullptr;
  const char* id = nullptr;
  for (const char** a = attributes; a && a[0] && !(Given(url) && Given(id)); a += 2) {
    if (String::Equal(a[0], "url")) url = a[1];
    if (String::Equal(a[0], "id")) id = a[1];
  }
  if (Given(url) && Given(id)) state.config->AddServer(id, url);
}

void OnSettingElement(ReadingState& state, const char** attributes) {
  if (!state.applies) return;
  const char* name = Attribute(attributes, "name");
  const char* value = Attribute(attributes, "value");
  if (Given(name)) state.config->SetSetting(name, value ? value : "");
}

void OnThresholdElement(ReadingState& state, const char** attributes) {
  if (!state.applies || !attributes || !attributes[0]) return;
  int64_t speed = Number(attributes, "speed");
  int64_t red = Number(attributes, "red");
  int64_t yellow = Number(attributes, "yellow");
  if (speed != -1 && red != -1 && yellow != -1) state.config->AddThreshold(speed, red, yellow);
}

// Taken whether or not the section is ours.
void OnPriorityFileElement(ReadingState& state, const char** attributes) {
  const char* product = Attribute(attributes, "product");
  const char* type = Attribute(attributes, "type");
  const char* url = Attribute(attributes, "url");
  if (Given(product) && Given(type)) state.config->AddPriorityFile(product, type, url ? url : "");
}

}  // namespace Corvanta::Downloader
