// Shared internals of the installer's OS services.
#pragma once
#include <string>

namespace Corvanta::Installer::OSServices {

// The value of key in the text of a strings file: entries "key" = "value"; (quoted texts take a
// backslash before a quote, a backslash, n or t), comments between /* */ and after //. False
// when the key is missing or the text is no such file up to its entry.
[[nodiscard]] bool FindStringsEntry(const std::string& text, const std::string& key, std::string* value);

}  // namespace Corvanta::Installer::OSServices
