#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Repack/Repack.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {
namespace {

using Handler = AttributeParser<Repack>::Handler;

// Input I on channel J is entry I * 8 + J.
template <size_t... Index>
std::vector<Handler> ChannelHandlers(std::index_sequence<Index...>) {
  return {&Repack::SetInput<int(Index / kRepackInputCount), int(Index % kRepackInputCount)>...};
}

template <size_t... Index>
std::vector<Handler> DigestHandlers(std::index_sequence<Index...>) {
  return {&Repack::SetMD5<int(Index)>...};
}

// The 80 attribute names, built once; the table keeps its own copies of the names.
const AttributeParser<Repack>& Attributes() {
  static const AttributeParser<Repack> parser = [] {
    struct Named {
      std::string name;
      Handler handler;
    };
    std::vector<Named> table = {{"type", &Repack::SetConverter},
                                {"from", &Repack::SetInput<0, 0>},
                                {"input0", &Repack::SetInput<0, 0>},
                                {"input1", &Repack::SetInput<1, 1>}};
    const std::vector<Handler> channels =
        ChannelHandlers(std::make_index_sequence<kRepackInputCount * kRepackInputCount>());
    for (size_t index = 0; index < channels.size(); ++index)
      table.push_back({"input" + std::to_string(index / kRepackInputCount) + "_channel" +
                           std::to_string(index % kRepackInputCount),
                       channels[index]});
    table.push_back({"md5", &Repack::SetMD5<0>});
    const std::vector<Handler> digests = DigestHandlers(std::make_index_sequence<kRepackInputCount>());
    for (size_t index = 0; index < digests.size(); ++index)
      table.push_back({"md5_input" + std::to_string(index), digests[index]});
    table.push_back({"to", &Repack::SetTo});
    table.push_back({"size", &Repack::SetSize});
    table.push_back({"options", &Repack::SetOptions});

    std::vector<AttributeParser<Repack>::Binding> bindings;
    for (const Named& named : table) bindings.push_back({named.name.c_str(), named.handler});
    bindings.push_back({nullptr, nullptr});
    return AttributeParser<Repack>(bindings.data());
  }();
  return parser;
}

}  // namespace

InstallerStatus Repack::Create(FileOperation** place, const char* const* attributes) {
  const AttributeParser<Repack>& parser = Attributes();
  auto* operation = new Repack();
  *place = operation;
  operation->line_ = FileListParser::GetLineOfCurrentTag();
  // One attribute at a time, so that each failure names the line.
  InstallerStatus result;
  for (; attributes && attributes[0]; attributes += 2) {
    const char* const one[] = {attributes[0], attributes[1], nullptr};
    result.Merge(operation->AtLine(parser.Parse(*operation, one)));
  }
  return result;
}

InstallerStatus Repack::AtLine(InstallerStatus status) const {
  // An empty CANCEL has been shown already; only warnings and errors of ours get the line.
  if (line_ == 0 || status.level < InstallerStatus::kWarning || status.level > InstallerStatus::kError ||
      status.message.empty())
    return status;
  const std::string where = FormatString(" (On line %u of the installer file list.)", line_);
  // The origin "(Class::Operation)" closes every message of the installer's own.
  const size_t origin = status.message.rfind(" (");
  if (origin != std::string::npos && status.message.back() == ')')
    status.message.insert(origin, where);
  else
    status.message += where;
  return status;
}

InstallerStatus Repack::SetConverter(const char* value) {
  std::unique_ptr<Converter> converter = CreateConverter(value);
  if (!converter) return UnrecognizedAttribute(value);
  if (converter_)
    return InstallerStatus::MakeError("Can't set multiple converters on a single repack operation! "
                                      "(Repack::SetConverterTo)");
  converter_ = std::move(converter);
  return InstallerStatus::OK;
}

template <int Input, int Channel>
InstallerStatus Repack::SetInput(const char* value) {
  names_[Input] = Symbols.Expand(value);
  channels_[Input] = Channel;
  return InstallerStatus::OK;
}

// A digest is all or nothing: a short or mistyped one would make the install take whatever file
// of that name it finds, or none at all. An empty value is no digest, as all zeros are.
template <int Input>
InstallerStatus Repack::SetMD5(const char* value) {
  const std::string text = value;
  if (text.empty()) {
    digests_[Input] = Md5Digest{};
    return InstallerStatus::OK;
  }
  bool valid = text.size() == 2 * sizeof(Md5Digest);
  for (char c : text) valid = valid && std::isxdigit(static_cast<unsigned char>(c));
  if (!valid)
    return InstallerStatus::MakeError(FormatString(
        "The MD5 digest \"%s\" is not 32 hexadecimal digits. (Repack::SetMD5)", text.c_str()));
  for (size_t k = 0; k < sizeof(Md5Digest); ++k)
    digests_[Input][k] = uint8_t(String::HexCharValue(text[2 * k]) << 4 | String::HexCharValue(text[2 * k + 1]));
  return InstallerStatus::OK;
}

InstallerStatus Repack::SetTo(const char* value) {
  to_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

// Sizes beyond 4 GiB are kept whole: the disk-space check is made from them.
InstallerStatus Repack::SetSize(const char* value) {
  const std::string text = Symbols.Expand(value);
  errno = 0;
  const long long size = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || size < kNoSize)
    return InstallerStatus::MakeError(
        FormatString("The size \"%s\" is no number of bytes. (Repack::SetSize)", text.c_str()));
  size_ = size;
  if (!text.empty() && text.back() == '?') sizeIsEstimate_ = true;
  return InstallerStatus::OK;
}

InstallerStatus Repack::SetOptions(const char* value) {
  options_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

RepackInput Repack::GetInput(int32_t index) const {
  return RepackInput{names_[index], channels_[index], digests_[index], lookupHints_[index]};
}

}  // namespace Corvanta::Installer
