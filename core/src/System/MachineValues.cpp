// The kernel's named values (as macOS sysctl names them) read from Linux sources.
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Corvanta/System.h"
#include "Corvanta/Test/SystemTesting.h"
#include "System/SystemInternal.h"

namespace Corvanta::System {
namespace {
// Answers numeric queries by name. ReadValue passes a query to the installed source if there is
// one, otherwise to ReadMachineValue, which picks sysconf, the processor topology or the text of
// /proc/cpuinfo according to the name. CpuFrequency and CpuInfoValue take that text as an argument
// and find their fields through CpuInfoField. The source pointer is the only shared state, atomic
// so that it can be replaced while other threads read. A false result means the value is unknown,
// which is not the same as a known 0.
std::atomic<Testing::ValueSource*> installedSource{nullptr};

// The value of the first "key : value" line of the first processor.
bool CpuInfoField(const std::string& text, const char* key, std::string* value) {
  size_t keyLength = std::strlen(key);
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(position, end - position);
    position = end + 1;
    // This prefix test only discards most lines cheaply. The trimmed name is compared whole below,
    // because "model name" also starts with "model", and "cpu family" with "cpu".
    if (line.compare(0, keyLength, key) != 0) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name != key) continue;
    // A key with nothing after its colon counts as found and gives an empty string, which
    // CpuInfoNumber then rejects.
    size_t start = line.find_first_not_of(" \t", colon + 1);
    *value = start == std::string::npos ? std::string() : line.substr(start);
    return true;
  }
  return false;
}

bool CpuInfoNumber(const std::string& text, const char* key, uint64_t* value) {
  std::string field;
  if (!CpuInfoField(text, key, &field) || field.empty()) return false;
  char* end = nullptr;
  // Base 0 accepts decimal and 0x-prefixed fields alike; text after the number is ignored.
  unsigned long long number = std::strtoull(field.c_str(), &end, 0);
  if (end == field.c_str()) return false;
  *value = number;
  return true;
}

// Matches whole words only: looking for "sse" passes over "sse2" (bad end) and "ssse3" (bad start)
// and goes on searching behind each.
bool HasWord(const std::string& list, const char* word) {
  size_t length = std::strlen(word);
  size_t position = 0;
  while ((position = list.find(word, position)) != std::string::npos) {
    bool startOk = position == 0 || list[position - 1] == ' ' || list[position - 1] == '\t';
    size_t after = position + length;
    bool endOk = after == list.size() || list[after] == ' ' || list[after] == '\t';
    if (startOk && endOk) return true;
    position = after;
  }
  return false;
}

// Packages: distinct physical package identifiers of the processors' topology.
bool PackageCount(uint64_t* value) {
  DIR* folder = opendir("/sys/devices/system/cpu");
  if (!folder) return false;
  std::set<std::string> packages;
  while (dirent* entry = readdir(folder)) {
    const char* name = entry->d_name;
    // The digit check keeps cpu0 or cpu12 and skips neighbours such as cpufreq and cpuidle.
    if (std::strncmp(name, "cpu", 3) != 0 || name[3] < '0' || name[3] > '9') continue;
    std::string id;
    std::string path = std::string("/sys/devices/system/cpu/") + name + "/topology/physical_package_id";
    // The identifier is only compared as text, so it needs no parsing. A processor without a
    // readable one is passed over, and the count fails only if none was readable.
    if (Internal::ReadWholeFile(path.c_str(), &id, 64)) packages.insert(id);
  }
  closedir(folder);
  if (packages.empty()) return false;
  *value = packages.size();
  return true;
}

bool CpuFrequency(const std::string& cpuinfo, uint64_t* value) {
  std::string text;
  if (Internal::ReadWholeFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", &text, 64)) {
    // The file holds kilohertz and the result is in hertz: 3600000 becomes 3600000000. Text that
    // gives 0 falls through to the cpuinfo field.
    unsigned long long kilohertz = std::strtoull(text.c_str(), nullptr, 10);
    if (kilohertz) {
      *value = kilohertz * 1000ull;
      return true;
    }
  }
  std::string field;
  if (!CpuInfoField(cpuinfo, "cpu MHz", &field)) return false;
  double megahertz = std::strtod(field.c_str(), nullptr);
  if (megahertz <= 0) return false;
  *value = uint64_t(megahertz * 1e6);
  return true;
}
}  // namespace

namespace Internal {

bool CpuInfoValue(const std::string& cpuinfo, const char* name, uint64_t* value) {
  static const struct {
    const char* name;
    const char* flag;
  } kFlags[] = {{"hw.optional.mmx", "mmx"},   {"hw.optional.sse", "sse"},
                {"hw.optional.sse2", "sse2"}, {"hw.optional.sse3", "pni"},
                {"hw.optional.sse4", "sse4_1"}};
  for (const auto& f : kFlags) {
    if (std::strcmp(name, f.name) != 0) continue;
    std::string flags;
    // Without a flags line the answer is unknown, so this fails instead of reporting the feature
    // as absent.
    if (!CpuInfoField(cpuinfo, "flags", &flags)) return false;
    *value = HasWord(flags, f.flag) ? 1 : 0;
    return true;
  }
  if (std::strcmp(name, "hw.optional.altivec") == 0) {
    std::string cpu;
    if (!CpuInfoField(cpuinfo, "cpu", &cpu)) return false;  // only PowerPC names its unit here
    *value = cpu.find("altivec") != std::string::npos ? 1 : 0;
    return true;
  }

  // x86 identification: the displayed family and model combine the base and extended fields.
  uint64_t family = 0, model = 0, stepping = 0;
  // Each field's presence is kept separately, so a missing stepping fails only the names that need
  // it. Some branches below set the value even when they return false, so callers must check the
  // result first.
  bool haveFamily = CpuInfoNumber(cpuinfo, "cpu family", &family);
  bool haveModel = CpuInfoNumber(cpuinfo, "model", &model);
  bool haveStepping = CpuInfoNumber(cpuinfo, "stepping", &stepping);
  uint64_t extendedFamily = family >= 15 ? family - 15 : 0;
  // The high part of the model counts only for family 6 and for 15 upwards: family 6, model 158
  // (0x9E) gives 9, while family 5 gives 0.
  uint64_t extendedModel = (family == 6 || family >= 15) ? model >> 4 : 0;
  if (std::strcmp(name, "machdep.cpu.family") == 0) {
    *value = family;
    return haveFamily;
  }
  if (std::strcmp(name, "machdep.cpu.extfamily") == 0) {
    *value = extendedFamily;
    return haveFamily;
  }
  if (std::strcmp(name, "machdep.cpu.model") == 0) {
    *value = model;
    return haveModel;
  }
  if (std::strcmp(name, "machdep.cpu.extmodel") == 0) {
    *value = extendedModel;
    return haveFamily && haveModel;
  }
  if (std::strcmp(name, "machdep.cpu.stepping") == 0) {
    *value = stepping;
    return haveStepping;
  }
  if (std::strcmp(name, "machdep.cpu.signature") == 0) {
    if (!haveFamily || !haveModel || !haveStepping) return false;
    // Packs the fields back into the CPUID layout, where the base family stops at 15 and the rest
    // goes into the extended field. Family 6, model 158, stepping 10 gives 0x906EA.
    uint64_t baseFamily = family >= 15 ? 15 : family;
    *value = (extendedFamily << 20) | (extendedModel << 16) | ((baseFamily & 0xF) << 8) |
             ((model & 0xF) << 4) | (stepping & 0xF);
    return true;
  }
  return false;
}

bool ReadMachineValue(const char* name, uint64_t* value) {
  if (std::strcmp(name, "hw.ncpu") == 0) {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 1) return false;
    *value = uint64_t(count);
    return true;
  }
  if (std::strcmp(name, "hw.memsize") == 0) {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 1 || pageSize < 1) return false;
    *value = uint64_t(pages) * uint64_t(pageSize);
    return true;
  }
  if (std::strcmp(name, "hw.packages") == 0) return PackageCount(value);
  std::string cpuinfo;
  if (!ReadWholeFile("/proc/cpuinfo", &cpuinfo, 16u << 20)) return false;
  if (std::strcmp(name, "hw.cpufrequency") == 0) return CpuFrequency(cpuinfo, value);
  return CpuInfoValue(cpuinfo, name, value);
}

bool ReadValue(const char* name, uint64_t* value) {
  // An installed source has the last word: if it returns false, the machine is not asked instead.
  // The acquire pairs with the release in SetValueSource, so a source's setup is visible before
  // its first use here.
  if (Testing::ValueSource* source = installedSource.load(std::memory_order_acquire))
    return source->Read(name, value);
  return ReadMachineValue(name, value);
}

}  // namespace Internal

// Only the pointer is kept, so the source must outlive every read that may use it. Null brings
// back the machine's own values.
void Testing::SetValueSource(ValueSource* source) { installedSource.store(source, std::memory_order_release); }

}  // namespace Corvanta::System
