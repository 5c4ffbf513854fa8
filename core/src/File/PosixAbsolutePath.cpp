// Absolute path (op 56): working directory in front of a relative path, one normalising scan,
// and optionally symbolic links resolved along the part that exists.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Corvanta/Error.h"
#include "File/Posix.h"

namespace Corvanta::File::Posix {
namespace {
// One left-to-right scan; s is the separator in front of the current component. The scan never
// steps back past s, so "/a/b/../../c" gives "/a/../c"; the system resolves what is left.
void Normalise(std::string& p) {
  if (p.empty()) return;
  size_t s = 0;
  for (;;) {
    size_t t = p.find('/', s + 1);
    if (t == std::string::npos) break;
    if (p.compare(t + 1, 2, "./") == 0) {
      p.erase(t + 1, 2);
      continue;
    }
    if (p.compare(t + 1, 3, "../") == 0) {
      p.erase(s + 1, t + 4 - (s + 1));
      continue;
    }
    if (t == s + 1 && s != 0) {
      p.erase(t, 1);
      continue;
    }
    s = t;
  }
  if (p.size() >= 2 && p.compare(p.size() - 2, 2, "/.") == 0) p.pop_back();
}

// Resolves links component by component: the existing leading part becomes its real path, a
// tail that does not exist yet stays as written.
std::string ResolveLinks(const std::string& p) {
  std::string accumulated;
  size_t at = 0;
  const bool endsWithSeparator = !p.empty() && p.back() == '/';
  while (at < p.size()) {
    size_t end = p.find('/', at);
    bool hasSeparator = end != std::string::npos;
    size_t next = hasSeparator ? end + 1 : p.size();
    accumulated += p.substr(at, next - at);
    at = next;
    if (char* real = ::realpath(accumulated.c_str(), nullptr)) {
      accumulated = real;
      std::free(real);
      if ((hasSeparator || endsWithSeparator) && accumulated.back() != '/') accumulated += '/';
    }
  }
  return accumulated;
}
}  // namespace

uint8_t AbsolutePath(Layer*, Request* request) {
  if (!request->outBuffer || request->outSize < 1) {
    Error::SetLastError(Error::kBadArgument);
    return 0;
  }
  request->outBuffer[0] = '\0';
  Path path(request->path);
  if (!path.Check("Posix AbsolutePath")) return 0;
  std::string result;
  if (!IsAbsolute(nullptr, request)) {
    char cwd[kMaxPath];
    if (!File::GetWorkingDirectory(cwd, sizeof cwd)) return 0;
    result = cwd;
    if (result.empty() || result.back() != '/') result += '/';  // the root "/" already ends with one
  }
  result += path.c_str();
  Normalise(result);
  if (request->resolveLinks) result = ResolveLinks(result);
  if (result.size() >= request->outSize)
    return Error::FailErrno(ENAMETOOLONG, Error::kCategoryFile, "Posix AbsolutePath - Path too long - %.200s...",
                            result.c_str());
  std::memcpy(request->outBuffer, result.c_str(), result.size() + 1);
  return !result.empty();
}

}  // namespace Corvanta::File::Posix
