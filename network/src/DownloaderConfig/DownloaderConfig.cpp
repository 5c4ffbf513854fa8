// The configuration object.
#include "Corvanta/Network/DownloaderConfig.h"

#include <cctype>

namespace Corvanta::Downloader {
namespace {
constexpr size_t kMaxKey = 63;
constexpr size_t kDigest = 32;
}  // namespace

// A missing final '/' is added so that a relative path can follow: "host/data" is kept as
// "host/data/". An empty URL stays empty.
void DownloaderConfig::AddServer(const char* id, const char* url) {
  std::string u = url ? url : "";
  if (!u.empty() && u.back() != '/') u += '/';
  servers_.push_back(Server{id ? id : "", u});
}

void DownloaderConfig::SetSetting(const char* name, const char* value) { settings_[name ? name : ""] = value ? value : ""; }

void DownloaderConfig::AddThreshold(int64_t speed, int64_t red, int64_t yellow) {
  // The members are filled in the order red, yellow, speed, unlike the parameters.
  thresholds_.push_back(Threshold{red, yellow, speed});
}

// Product and type form one lower-case key, "Game" and "Patch" giving "gamepatch", cut to 63
// bytes. A repeated key replaces the URL.
void DownloaderConfig::AddPriorityFile(const char* product, const char* type, const char* url) {
  std::string key = std::string(product ? product : "") + (type ? type : "");
  if (key.size() > kMaxKey) key.resize(kMaxKey);
  for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string u = url ? url : "";
  priorityURLs_[key] = u;
  size_t dot = u.rfind('.');
  // The 32 characters before the last '.' count as the digest when at least one more precedes
  // them. In "x/", 32 characters and ".bin", the dot is at 34 and the digest starts at 2.
  if (dot != std::string::npos && dot >= kDigest + 1) AddPriorityDigest(key, u.substr(dot - kDigest, kDigest));
}

void DownloaderConfig::AddPriorityDigest(const std::string& key, const std::string& digest) {
  priorityDigests_[key] = digest;
}

// Servers are handed over in the order they were added, repeats included.
void DownloaderConfig::FillServerList(URL::ServerList* list) const {
  for (const Server& server : servers_) list->AddServer(server.url.c_str(), "");
}

}  // namespace Corvanta::Downloader
