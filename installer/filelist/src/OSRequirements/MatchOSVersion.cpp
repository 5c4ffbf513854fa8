// Picking, from a list of version specifications, the one that applies to the running system.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/OSRequirements.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {
namespace {

constexpr const char* kItemPattern =
    "^(\\d+)(?:,(\\d+))?(?:,(\\d+))?(?:,(\\d+))?(?:-SP(\\d+)(?:,(\\d+))?)?(?:\\s+.*)?$";

// The digits as a number; a value beyond the 32-bit range stays at its largest value.
int32_t ToNumber(const char* begin, const char* end) {
  int64_t value = 0;
  auto [stop, error] = std::from_chars(begin, end, value);
  (void)stop;
  if (error != std::errc() || value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return int32_t(value);
}

class ItemExpression {
 public:
  ItemExpression() {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kItemPattern), PCRE2_ZERO_TERMINATED, PCRE2_CASELESS, &error,
                          &offset, nullptr);
    if (code_) match_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~ItemExpression() {
    pcre2_match_data_free(match_);
    pcre2_code_free(code_);
  }
  ItemExpression(const ItemExpression&) = delete;
  ItemExpression& operator=(const ItemExpression&) = delete;

  // Writes the groups the item holds into the record; false when the item does not match whole.
  bool Apply(const std::string& item, OSVersion& version) {
    if (!code_ || !match_) return false;
    int count = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(item.data()), item.size(), 0, 0, match_, nullptr);
    if (count < 1) return false;
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_);
    if (ovector[0] != 0 || ovector[1] != item.size()) return false;
    int32_t* fields[] = {&version.major,  &version.minor,           &version.bugfix,
                         &version.fourth, &version.servicePackMajor, &version.servicePackMinor};
    for (int group = 1; group < count && group <= 6; ++group) {
      if (ovector[2 * group] == PCRE2_UNSET) continue;
      *fields[group - 1] = ToNumber(item.data() + ovector[2 * group], item.data() + ovector[2 * group + 1]);
    }
    return true;
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* match_ = nullptr;
};

}  // namespace

void MatchOSVersion(const char* list, OSVersion& reference) {
  OSVersion running;
  running.Get();
  OSVersion lowest;
  lowest.major = 99;
  lowest.minor = 99;

  std::vector<std::string> items;
  StringSplit(list ? list : "", ':', items);
  ItemExpression expression;
  for (const std::string& item : items) {
    // A field the item leaves out keeps the value of the item before.
    if (!expression.Apply(item, reference)) continue;
    if (OSVersion::Compare(lowest, reference) > 0) lowest = reference;
    if (reference.major == running.major && reference.minor == running.minor) return;
  }
  reference = lowest;
}

}  // namespace Corvanta::Installer
