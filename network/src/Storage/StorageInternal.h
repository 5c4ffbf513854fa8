// Shared internals of the streaming storage: requests on the stack beneath the streaming layer,
// whole reads and writes of 64-bit lengths, and the wait between open attempts.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/FileStack.h"
#include "Corvanta/Network/Storage.h"

namespace Corvanta::Storage::Internal {

// The open modes of the partial files: read and write, created when missing, both kinds of
// preallocation allowed (data files); read and write, created when missing (meta files); create
// and truncate, read and write (lock files).
constexpr uint32_t kDataFileMode = 0x620F;
constexpr uint32_t kMetaFileMode = 0x020F;
constexpr uint32_t kLockFileMode = 0x0403;

// Opens on the layers below `layer`, or beneath the streaming layer of the process stack for null.
bool OpenBeneath(File::Layer* layer, const char* path, uint32_t mode, File::Handle** out);
// The type of a path beneath the streaming layer (File::kType*).
uint32_t FileTypeBeneath(const char* path);
// Every byte or false; the file API counts in 32 bits.
bool ReadAll(File::Handle* handle, void* buffer, uint64_t offset, uint64_t length);
bool WriteAll(File::Handle* handle, const void* buffer, uint64_t offset, uint64_t length);
// The length of an open file; false when its information cannot be read.
bool FileLength(File::Handle* handle, uint64_t* length);

// '\' turned into '/'.
std::string SlashPath(const char* path);

// The waits between the open attempts: 100, 500, 1000, 2000, 3000, 5000, 7000, 10000, 12000 and
// 15000 ms; there is none after the eleventh.
constexpr int32_t kOpenAttempts = 11;
uint32_t OpenWaitMs(int32_t failedAttempt);
void SleepBetweenAttempts(uint32_t ms);

// The newest error-record index of the thread (-1 when none), and whether a record of the
// category came after it.
int32_t NewestRecordIndex();
bool RecordSince(int32_t index, uint32_t category);

}  // namespace Corvanta::Storage::Internal
