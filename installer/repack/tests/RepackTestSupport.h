// What the repack tests share: a target that records what reaches it, source archives made with
// the packer, and the install log as text.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/State/Jobs.h"
#include "Corvanta/Installer/State/RepackTarget.h"
#include "Corvanta/Test/TempDir.h"

namespace RepackTests {

using Corvanta::Installer::InstallerStatus;
using Corvanta::Installer::RepackTarget;

// Every entry opened, with the bytes written and whether it was closed. Answers are settable.
class RecordingTarget final : public RepackTarget {
 public:
  struct Entry {
    std::string name;
    uint32_t size = 0;
    std::string bytes;
    int writes = 0;
    bool closed = false;
  };

  RecordingTarget() : RepackTarget({}, nullptr) {}
  ~RecordingTarget() override = default;

  bool IsWholeFileTarget() override { return true; }
  bool IsNonfatal() override { return nonfatal; }
  bool TakesConcurrentWrites() const override { return concurrent; }
  InstallerStatus ConflictCheck(const char*) override { return {}; }
  InstallerStatus ConflictCheckTarget() override { return {}; }
  OpenResult Open(const char* name, const char*, uint32_t size, const char*, uint32_t) override {
    std::lock_guard<std::mutex> hold(mutex);
    if (openAnswer.level >= InstallerStatus::kError) return {openAnswer, nullptr};
    entries.push_back({name, size, "", 0, false});
    return {openAnswer, nullptr};
  }
  InstallerStatus Write(ArchiveFileHandle*, const void* data, uint32_t length, int64_t) override {
    std::lock_guard<std::mutex> hold(mutex);
    entries.back().bytes.append(static_cast<const char*>(data), length);
    entries.back().writes++;
    return writeAnswer;
  }
  InstallerStatus Close(ArchiveFileHandle*) override {
    std::lock_guard<std::mutex> hold(mutex);
    entries.back().closed = true;
    return closeAnswer;
  }
  InstallerStatus Discard(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Preflight(const char*) override { return {}; }
  InstallerStatus Postflight(const char*) override { return {}; }
  InstallerStatus ReleaseTarget() override { return {}; }
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }

  std::mutex mutex;
  std::vector<Entry> entries;
  bool nonfatal = false;
  bool concurrent = false;  // as plain files, whose every open has a file of its own
  InstallerStatus openAnswer;
  InstallerStatus writeAnswer;
  InstallerStatus closeAnswer;
};

struct SourceFile {
  std::string name;
  std::string bytes;
  bool compressed;
};

// A source archive of the files, opened for reading; closed with the fixture.
class SourceArchive {
 public:
  SourceArchive(const Corvanta::Test::TempDir& dir, const std::vector<SourceFile>& files) {
    namespace Pack = Corvanta::ArchiveTools::VrkPack;
    path = dir.Join("source.vrk");
    std::string error;
    Pack::Settings zlib;
    Pack::Settings stored;
    stored.compression.clear();
    ArchiveHandle writing = 0;
    EXPECT_TRUE(Pack::CreateArchive(path, zlib, &writing, &error)) << error;
    for (const SourceFile& f : files) {
      EXPECT_TRUE(Pack::AddBytes(writing, f.name, reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size(),
                                 f.compressed ? zlib : stored, &error))
          << error;
    }
    EXPECT_TRUE(Pack::CloseArchive(writing, path, &error)) << error;
    EXPECT_TRUE(Pack::OpenArchive(path, &handle, &error)) << error;
  }
  ~SourceArchive() { EXPECT_TRUE(SFileCloseArchive(handle)); }

  // The file opened with the flags (kOpenRaw: its stored bytes), in job data.
  Corvanta::Lock::RefPtr<Corvanta::Installer::HSFileJobData> Open(const std::string& name, uint32_t flags) const {
    Corvanta::Lock::RefPtr<Corvanta::Installer::HSFileJobData> data(new Corvanta::Installer::HSFileJobData);
    EXPECT_NE(SFileOpenFileEx(handle, name.c_str(), nullptr, flags, &data->handle, nullptr, -1), 0u) << name;
    return data;
  }

  std::string path;
  ArchiveHandle handle = 0;
};

// This run's install-log lines, as the file would hold them.
inline std::string InstallLogText(const Corvanta::Test::TempDir& dir) {
  const std::string file = dir.Join("install-log.txt");
  std::remove(file.c_str());
  EXPECT_EQ(Corvanta::Installer::GetInstallLog().WriteInstallLog(file).level, InstallerStatus::kSuccess);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace RepackTests
