// The response rule shared by both paths: status, the 2xx headers, and the answers a ranged
// request accepts.
#include <cstdlib>
#include <cstring>

#include "Corvanta/String.h"
#include "URL/URLInternal.h"

namespace Corvanta::URL::Internal {
namespace {
const char* SkipSpaces(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Digits only, into a non-negative 64-bit number.
const char* ReadNumber(const char* p, int64_t* out) {
  if (*p < '0' || *p > '9') return nullptr;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    int digit = *p - '0';
    if (value > (INT64_MAX - digit) / 10) return nullptr;
    value = value * 10 + digit;
  }
  *out = value;
  return p;
}

int32_t ErrorStatus(int32_t code) {
  switch (code) {
    case 304: return kStatusNotModified;
    case 400: return kStatusBadRequest;
    case 403: return kStatusForbidden;
    case 404: return kStatusNotFound;
    default: return kStatusFailure;
  }
}

// A ranged request gets the bytes it asked for, or it gets nothing.
bool AnswersRange(const Response& response, ByteRange asked) {
  if (asked.first == -1 && asked.last == -1) return true;
  if (response.code == 200) return asked.first == 0;
  if (response.code != 206) return false;
  for (const auto& [name, value] : response.headers) {
    if (!String::EqualNoCase(name.c_str(), "Content-Range")) continue;
    int64_t first, last;
    return ParseContentRange(value.c_str(), &first, &last) && first == asked.first && last == asked.last;
  }
  return false;
}
}  // namespace

bool ParseContentRange(const char* value, int64_t* first, int64_t* last) {
  const char* p = SkipSpaces(value);
  if (String::CompareNoCaseN(p, "bytes", 5) != 0) return false;
  p = SkipSpaces(p + 5);
  if (!(p = ReadNumber(p, first)) || *p++ != '-' || !(p = ReadNumber(p, last)) || *p++ != '/') return false;
  int64_t total;
  if (*p == '*') {
    ++p;
  } else if (!(p = ReadNumber(p, &total)) || total <= *last) {
    return false;
  }
  return *SkipSpaces(p) == '\0' && *first <= *last;
}

bool ParseContentLength(const char* value, int64_t* length) {
  const char* p = ReadNumber(SkipSpaces(value), length);
  return p && *SkipSpaces(p) == '\0';
}

bool HandleURLResponse(const Response& response, DownloadCallback* callback, ByteRange asked, int32_t* status) {
  if (response.code < 0) {
    callback->OnStatusCode(-1);
    *status = kStatusFailure;
    return false;
  }
  callback->OnStatusCode(response.code);
  if (response.code < 200 || response.code > 299) {
    *status = ErrorStatus(response.code);
    return false;
  }
  // Bytes from elsewhere in the file would pass every later check (even a part file's first
  // block matches its own header), so they never reach the callback.
  if (!AnswersRange(response, asked)) {
    *status = kStatusFailure;
    return false;
  }
  callback->OnResponseOK();
  for (const auto& [name, value] : response.headers) {
    if (String::EqualNoCase(name.c_str(), "Last-Modified")) {
      callback->OnLastModified(value.c_str());
    } else if (String::EqualNoCase(name.c_str(), "Content-Length")) {
      int64_t length;
      if (ParseContentLength(value.c_str(), &length)) callback->OnContentLength(length);
    }
  }
  return true;
}

}  // namespace Corvanta::URL::Internal
