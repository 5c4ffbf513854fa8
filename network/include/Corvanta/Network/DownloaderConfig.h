// The downloader configuration: an XML document that lists, per product, the download servers,
// named settings, speed thresholds and the priority files to fetch first. The element table maps
// each element to a handler that fills a DownloaderConfig; only the section whose "version"
// element names our product counts ("priorityfile" counts wherever it stands).
//
// Nothing in this system reads such a document; ReadDownloaderConfig is the reader that hands a
// document's elements to the table. A configuration is used by one thread at a time.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Corvanta/Network/ServerList.h"

namespace Corvanta::Downloader {

struct Threshold {
  int64_t red;
  int64_t yellow;
  int64_t speed;
};

struct Server {
  std::string id;
  std::string url;
};

class DownloaderConfig {
 public:
  // productCode: the text of our product's code, as "version" elements name it.
  explicit DownloaderConfig(std::string productCode) : product_(std::move(productCode)) {}

  // A non-empty url gets a '/' appended unless it ends with one.
  void AddServer(const char* id, const char* url);
  void SetSetting(const char* name, const char* value);
  void AddThreshold(int64_t speed, int64_t red, int64_t yellow);
  // Key: product and type, cut to 63 characters, lower case. A url with at least 33 characters
  // before its last '.' carries the file's digest: the 32 just before it.
  void AddPriorityFile(const char* product, const char* type, const char* url);
  void AddPriorityDigest(const std::string& key, const std::string& digest);

  const std::string& Product() const { return product_; }
  const std::vector<Threshold>& Thresholds() const { return thresholds_; }
  const std::map<std::string, std::string>& PriorityFileURLs() const { return priorityURLs_; }
  const std::map<std::string, std::string>& PriorityFileDigests() const { return priorityDigests_; }
  const std::map<std::string, std::string>& Settings() const { return settings_; }
  const std::vector<Server>& Servers() const { return servers_; }

  // Adds the servers to a list in document order (no host header, windows of 10).
  void FillServerList(URL::ServerList* list) const;

 private:
  std::string product_;
  std::vector<Threshold> thresholds_;
  std::map<std::string, std::string> priorityURLs_;
  std::map<std::string, std::string> priorityDigests_;
  std::map<std::string, std::string> settings_;
  std::vector<Server> servers_;
};

// What the handlers share while a document is read.
struct ReadingState {
  bool applies = false;  // the current section is our product's
  DownloaderConfig* config = nullptr;
};

// attributes: name and value texts in turn, ending with a null name (expat's form).
using ElementHandler = void (*)(ReadingState& state, const char** attributes);

struct ElementEntry {
  const char* name;
  ElementHandler handler;
  int32_t reserved;
};

// Fills the element table (idempotent); ConfigElementHandlers gives it, in table order.
void InitConfigElementHandlers();
const std::vector<ElementEntry>& ConfigElementHandlers();

void OnServerElement(ReadingState& state, const char** attributes);
void OnVersionElement(ReadingState& state, const char** attributes);
void OnThresholdElement(ReadingState& state, const char** attributes);
void OnSettingElement(ReadingState& state, const char** attributes);
void OnPriorityFileElement(ReadingState& state, const char** attributes);

// Reads a document with expat, handing every element of the table to its handler; other elements
// are passed over. False (with expat's message and line in *error) for a document that is no XML.
[[nodiscard]] bool ReadDownloaderConfig(const char* text, size_t length, DownloaderConfig* config,
                                        std::string* error);

}  // namespace Corvanta::Downloader
