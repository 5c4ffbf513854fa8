// The streaming layer of the file-system stack: files the manifest lists look like ordinary files
// although only part of their data may be on disk. An open gives the file's one streamed handle
// (its partial file behind it), a read at an offset takes present chunks from disk and downloads
// the missing ones, listings and information include the manifest's files, and the archive
// library's locality questions and repairs reach the partial files through its storage hooks.
//
// Streaming is off until StartStreaming switches it on: it reads the manifest, fills the manifest
// information and its server list, sets the switch, installs the archive's hooks and pushes the
// layer. StreamingShutdown undoes all of it. Without the setting nothing changes.
//
// Threads: any thread may make requests. The registry of streamed handles has one recursive mutex,
// held from an open's look-up to its insertion (the partial file's open, waits included) and by
// every close; reads of one streamed file may come from several threads at once (its partial file
// locks its own bits; downloads run outside that lock).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "Corvanta/FileStack.h"
#include "Corvanta/Network/Storage.h"

namespace Corvanta::File {
// The streaming layer's record of a streamed handle; the handle's streamingRecord points at it.
struct StreamedFileRecord {
  Storage::TrackedFile* trackedFile = nullptr;  // holds one reference
  int32_t pathId = -1;
  int32_t openCount = 0;  // guarded by the registry's mutex
};
}  // namespace Corvanta::File

namespace Corvanta::Streaming {

// The process-wide switches. Set before the layer is pushed.
struct Switches {
  std::atomic<bool> enabled{false};
  std::atomic<bool> writesAllowed{false};   // writes at an offset reach the partial file
  std::atomic<bool> writesMarkOnly{false};  // such writes only mark their range present
  std::atomic<bool> flushOnClose{true};     // a streamed handle saves its partial file when closed
};
Switches& StreamingSwitches();

// Whether streaming storage is in use in this process.
bool StreamingIsEnabled();
// Streaming on, and the path is an active file of the manifest.
bool IsManifestFile(const char* path);

// The layer's table (its handlers; null slots pass requests down).
const File::LayerTable* StreamingLayerTable();

// Reads *count bytes of a streamed file at the offset: present chunks from disk, missing ones over
// the network (and stored). The count is cut to the end of the file and written back. False at or
// past the end, for a null buffer, and when a piece cannot be had (with a record of code 104).
[[nodiscard]] bool FetchData(Storage::TrackedFile* file, uint64_t offset, uint64_t* count, void* buffer);

// What switches streaming on.
struct StreamingSetup {
  std::string manifest;       // a manifest file's path, or an "http://" URL
  std::string streamingRoot;  // the folder below which streamed files lie (absolute)
};
// The settings: CORVANTA_STREAMING_MANIFEST names the manifest (none: streaming stays off),
// CORVANTA_STREAMING_ROOT the streaming root (default: the tomes folder given).
constexpr const char* kManifestSetting = "CORVANTA_STREAMING_MANIFEST";
constexpr const char* kRootSetting = "CORVANTA_STREAMING_ROOT";
// False (streaming off, *error saying why) when the root is not a folder of ours that no one else
// can write, or when the manifest cannot be read or is refused.
[[nodiscard]] bool StartStreaming(const StreamingSetup& setup, std::string* error);
// The settings' set-up: *started tells whether the setting was there.
[[nodiscard]] bool StartStreamingFromSettings(const char* tomesFolder, bool* started, std::string* error);
// Turns streaming off: the layer popped (its streamed handles closed), the hooks removed, the
// manifest released. Streamed handles must not be used afterwards. Nothing when streaming is off.
void StreamingShutdown();

}  // namespace Corvanta::Streaming
