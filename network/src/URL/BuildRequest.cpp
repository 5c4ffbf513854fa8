// The request builder: the callback's answers in a fixed order, into one name-keyed header list.
#include <curl/curl.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Corvanta/String.h"
#include "URL/URLInternal.h"

namespace Corvanta::URL {

// Turns a callback's answers into one Request that Transfer can put on the wire. BuildRequest
// escapes the URL, reads its scheme to tell HTTP from the rest, then asks for method, body, range,
// cookie and headers. It fills a local Request and moves it to the caller at the very end, so a
// failed build leaves the output untouched. Headers go through SetHeader, where a later value
// replaces an earlier one of the same name, so the order of the steps decides which value wins.
const char* DownloadCallback::GetMethod() {
  if (GetBody()) return "POST";
  return WantsBody() ? "GET" : "HEAD";
}

namespace Internal {
namespace {
bool Given(const char* text) { return text && *text; }

// The URL's scheme, lower case; false when libcurl's parser takes the text for no URL.
bool ParseScheme(const std::string& url, std::string* scheme) {
  CURLU* handle = curl_url();
  if (!handle) return false;
  char* part = nullptr;
  // CURLU_NON_SUPPORT_SCHEME lets a URL with a foreign scheme parse too. It then yields http =
  // false, and SendURLRequest answers it without a status code instead of refusing it.
  bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_SCHEME, &part, 0) == CURLUE_OK;
  if (ok) *scheme = part;
  curl_free(part);
  curl_url_cleanup(handle);
  for (char& c : *scheme) c = String::FoldLower(c);
  return ok;
}
}  // namespace

void Request::SetHeader(const std::string& name, const std::string& value) {
  // A replaced header keeps its place in the list and the spelling of its first name.
  for (auto& header : headers)
    if (String::EqualNoCase(header.first.c_str(), name.c_str())) {
      header.second = value;
      return;
    }
  headers.emplace_back(name, value);
}

// The pointer refers into the header list, so a later SetHeader may invalidate it.
const std::string* Request::FindHeader(const char* name) const {
  for (const auto& header : headers)
    if (String::EqualNoCase(header.first.c_str(), name)) return &header.second;
  return nullptr;
}

bool BuildRequest(const char* url, DownloadCallback* callback, Request* out) {
  if (!Given(url) || !callback) return false;
  Request request;
  request.url = EscapeURL(url);
  std::string scheme;
  if (!ParseScheme(request.url, &scheme)) return false;
  request.http = scheme == "http" || scheme == "https";
  request.timeoutMs = callback->GetTimeoutMs();

  if (const char* method = callback->GetMethod()) request.method = method;
  if (const char* body = callback->GetBody()) {
    const std::string& m = request.method;
    if (m == "POST" || m == "PUT" || m == "DELETE") {
      request.sendBody = true;
      // The line end counts as body: "a=1" is sent as 5 bytes.
      request.body = std::string(body) + "\r\n";
      const char* type = callback->GetContentType();
      request.SetHeader("Content-type", type ? type : "text/html");
    }
  }
  if (const char* since = callback->GetIfModifiedSince()) request.SetHeader("If-Modified-Since", since);

  ByteRange range = callback->GetRange();
  // Both ends are inclusive: {0, 99} becomes "bytes=0-99", 100 bytes, and {-1, -1} means the whole
  // resource. The range is also kept as numbers because HandleURLResponse compares the answer with
  // it.
  if (range.first != -1 || range.last != -1) {
    if (range.first > range.last) return false;
    char value[64];
    std::snprintf(value, sizeof value, "bytes=%" PRId64 "-%" PRId64, range.first, range.last);
    request.SetHeader("Range", value);
    request.range = range;
  }
  Cookie cookie = callback->GetCookie();
  if (Given(cookie.name) && Given(cookie.value))
    request.SetHeader("Cookie", std::string(cookie.name) + "=" + cookie.value);
  (void)callback->DisableCookieHandling();  // libcurl keeps no cookies here: nothing to switch off
  if (const char* agent = callback->GetUserAgent()) request.SetHeader("User-Agent", agent);
  if (const char* authorization = callback->GetAuthorization(); Given(authorization))
    request.SetHeader("Authorization", authorization);
  // Set after the headers above, so an extra "user-agent" replaces the User-Agent from
  // GetUserAgent.
  if (const HeaderMap* extra = callback->GetExtraHeaders())
    for (const auto& [name, value] : *extra) request.SetHeader(name, value);
  request.synchronous = callback->IsSynchronous();
  *out = std::move(request);
  return true;
}

}  // namespace Internal
}  // namespace Corvanta::URL
