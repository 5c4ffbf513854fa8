// The transports of streamed files: one byte range of a file fetched from a local path
// ("file://") or over HTTP from a server list ("http://"), from one plain file or from numbered
// part files whose blocks each carry an MD5, checked before the call answers true. And the
// process-wide download-rate statistics that the storage sources feed.
//
// The chunked server layout: a file with block size B and part size P (data bytes; P a whole
// number of blocks) is stored as part files "%s.%d" (the request path, '.', the part number from
// 0). Each part holds P data bytes (the last one fewer), cut into blocks of B bytes (the file's
// last block shorter), each led by the 32 hexadecimal characters of its data's MD5.
//
// The downloads may run on several threads at once; each call writes only into its own buffer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Network/ServerList.h"
#include "Corvanta/RefCounted.h"
#include "Corvanta/Text.h"

namespace Corvanta::Streaming::Transport {

// The chunk layout of a file on its servers, from the streaming manifest (outside input).
struct ChunkLayout {
  int32_t blockSize;  // B, data bytes per block
  int32_t partSize;   // P, data bytes per part file
};

// What a storage source asks a transport for.
struct TransportRequest {
  const ChunkLayout* layout = nullptr;  // null: a plain file
  Text::String location;                // the file's URL with its scheme; chooses the transport
  Text::String requestPath;             // relative to the servers of the list, or an absolute "http://" URL
  int32_t attempts = 1;                 // tries per part
  Lock::RefPtr<URL::ServerList> servers;
};

// One request of a ranged download.
struct PartRange {
  std::string url;      // the part file ("%s.%d"), or the request path of a plain file
  int64_t first = 0;    // inclusive positions in the part file, block headers included
  int64_t last = 0;
  int64_t skip = 0;     // data bytes of the fetched blocks before the caller's first byte
  int64_t length = 0;   // data bytes this part gives the caller
};

// The requests that fetch size bytes at offset, one per part file touched (any number of them).
// The lengths add up to size exactly. False (with the reason in *error) for a layout whose B or
// P is not above 0 or whose P is no whole number of blocks, and for a range outside the file.
[[nodiscard]] bool BuildPartRanges(const char* requestPath, int64_t fileSize, int64_t offset, int64_t size,
                                   const ChunkLayout* layout, std::vector<PartRange>* out, std::string* error);

// Fetches size bytes at offset into buffer by the location's scheme: "file://" (FetchFileURL) or
// "http://" (DownloadURL). False for any other location, and on every failure.
[[nodiscard]] bool DownloadURLDispatch(TransportRequest* request, void* buffer, int64_t fileSize, int64_t offset,
                                       int64_t size);
// The location without "file://" is a local path; true when exactly size bytes were read.
[[nodiscard]] bool FetchFileURL(TransportRequest* request, void* buffer, int64_t fileSize, int64_t offset,
                                int64_t size);
// Over HTTP, each part up to the request's attempts, every block checked. A failure is written to
// "Logs/Streaming.log" and reported as an error record of category 21 whose code is the request's
// completion status. Bytes of a failed call may stand in the buffer; they count for nothing.
[[nodiscard]] bool DownloadURL(TransportRequest* request, void* buffer, int64_t fileSize, int64_t offset,
                               int64_t size);

// Each pair of characters of text gives one byte; '0'-'9', 'A'-'F' and 'a'-'f' count, any other
// character counts 0. A null text leaves the digest unchanged.
void HexStringToMD5(uint8_t digest[16], const char* text);
// Checks every block of data in the chunked layout against its header and moves the blocks' data
// to the front; the length of data is left as it was. Empty data, a remainder shorter than a
// header and a mismatch fail.
[[nodiscard]] bool VerifyAndStripBlocks(Text::String& data, int32_t blockSize);

// The settings of every transport request; nothing in this system changes them.
struct Settings {
  uint32_t timeoutMs = 10000;
  bool synchronous = false;
  Text::String cookieName;
  Text::String cookieValue;
};
const Settings& TransportSettings();

// The download-rate statistics of the whole process: a ring of 51 samples of the running total,
// one at most every 101 ms. Safe from any thread.
class DownloadRateStats {
 public:
  // Context words handed back, the total, bytes per second.
  using Notify = void (*)(const uintptr_t context[4], uint64_t total, uint32_t rate);

  static void AddBytes(uint64_t n);
  static uint32_t GetRate();
  static uint64_t Total();
  // Nothing in this system installs a notification: it is called (outside the lock) only when a
  // function is given and enabled is set, and not in the first 5 s of the run.
  static void SetNotify(Notify notify, const uintptr_t context[4], bool enabled);
};

}  // namespace Corvanta::Streaming::Transport
