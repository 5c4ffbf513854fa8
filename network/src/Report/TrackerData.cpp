// The formats of the three kinds of report value, each into 256 bytes as the report keeps them.
#include "Corvanta/Network/Report.h"
#include "Corvanta/String.h"

namespace Corvanta::Report::ReportV2 {
namespace {
constexpr size_t kFormatBytes = 256;
}  // namespace

template <>
std::string TrackerData<int32_t>::Format() const {
  char text[kFormatBytes];
  String::Printf(text, sizeof text, "%s=%d", GetName().c_str(), int(value_));
  return text;
}

template <>
std::string TrackerData<int64_t>::Format() const {
  char text[kFormatBytes];
  String::Printf(text, sizeof text, "%s=%lld", GetName().c_str(), (long long)value_);
  return text;
}

template <>
std::string TrackerData<std::string>::Format() const {
  char text[kFormatBytes];
  String::Printf(text, sizeof text, "%s=%s", GetName().c_str(), value_.c_str());
  return text;
}

template class TrackerData<int32_t>;
template class TrackerData<int64_t>;
template class TrackerData<std::string>;

}  // namespace Corvanta::Report::ReportV2
