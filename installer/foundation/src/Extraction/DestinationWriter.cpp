// One writer per destination: two threads asking for the same data file would otherwise both
// write it, and one could take the other's half-written file for the whole.
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "Corvanta/String.h"
#include "Extraction/ExtractionInternal.h"

namespace Corvanta::Installer {
namespace {
std::mutex writersMutex;
std::condition_variable writerDone;
std::set<std::string> writing;  // guarded by writersMutex

// Paths differ in separators and, on the data's case-insensitive volumes, in case only.
std::string KeyOf(const std::string& destination) {
  std::string key = destination;
  for (char& c : key) c = c == '\\' ? '/' : String::FoldLower(c);
  return key;
}
}  // namespace

Internal::DestinationWriter::DestinationWriter(const std::string& destination) : key_(KeyOf(destination)) {
  std::unique_lock<std::mutex> guard(writersMutex);
  writerDone.wait(guard, [&] { return writing.count(key_) == 0; });
  writing.insert(key_);
}

Internal::DestinationWriter::~DestinationWriter() {
  {
    std::lock_guard<std::mutex> guard(writersMutex);
    writing.erase(key_);
  }
  writerDone.notify_all();
}

}  // namespace Corvanta::Installer
