// Lexical path normalisation and the folder-containment tests built on it. The tests decide where
// an install may go, so "\Users\..\System" must count as "\System": both sides are normalised.
#include <vector>

#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {
namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The system folders below the root: the installer's "\System\" and the platform's own.
constexpr const char* kSystemFolders[] = {"System", "usr",    "bin", "sbin", "lib",  "lib32", "lib64",
                                          "libx32", "etc", "boot", "dev",  "proc", "sys"};
}  // namespace

std::string NormalizePath(const char* path) {
  std::string text = path ? path : "";
  if (text.empty()) return text;
  const bool absolute = IsSeparator(text.front());
  const bool folder = IsSeparator(text.back());
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string part = text.substr(at, end - at);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);  // a relative path may climb above its start
    } else {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string result = absolute ? "\\" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '\\';
    result += parts[i];
  }
  if (folder && !parts.empty()) result += '\\';
  return result;
}

bool IsPathUnder(const char* path, const char* folder, bool strict) {
  if (!folder || !*folder) return false;
  std::string prefix = NormalizePath(folder);
  if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
  // The folder itself, with or without its separator, is "under" it unless strict.
  std::string candidate = NormalizePath(path);
  if (candidate.empty() || candidate.back() != '\\') candidate += '\\';
  if (strict && candidate.size() <= prefix.size()) return false;
  return String::PrefixEqualNoCase(prefix.c_str(), candidate.c_str(), prefix.size());
}

bool IsSystemPath(const char* path) {
  for (const char* name : kSystemFolders)
    if (IsPathUnder(path, (std::string("\\") + name + "\\").c_str(), false)) return true;
  return false;
}

std::string PathGetFolder(const char* path) {
  std::string text = path ? path : "";
  size_t last = text.find_last_of("/\\");
  if (last == std::string::npos) return "";
  std::string folder = text.substr(0, last + 1);
  for (char& c : folder)
    if (c == '/') c = '\\';
  return folder;
}

}  // namespace Corvanta::Installer
