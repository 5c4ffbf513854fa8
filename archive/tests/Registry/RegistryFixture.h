// Archives for registry tests: archive objects without a file, claimed into slots the way the
// opens of the library leave them, and a write-back hook that records each teardown.
#pragma once
#include <Corvanta/Error.h>
#include <Corvanta/Archive/SFile.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Registry/Registry.h"

namespace RegistryTest {

using Corvanta::Varko::Archive;

// A claimed, open archive: one reference (the open's) and an open count of 1; over the file cell
// when given (the archive takes the cell's reference). 0 when refused.
inline ArchiveHandle OpenTestArchive(uint32_t priority, const char* path = "test.vrk",
                                     ArchiveFileHandle* file = nullptr) {
  auto* archive = new Archive;
  archive->priority = priority;
  archive->path = path;
  archive->io = file;
  if (!Corvanta::Varko::ClaimArchiveSlot(Corvanta::Varko::GetRegistry(), archive, nullptr, "OpenTestArchive", path)) {
    delete archive;
    return 0;
  }
  archive->openCount.fetch_add(1);
  return archive->handle;
}

// A view of an open archive: it holds one reference on its parent until its teardown.
inline ArchiveHandle OpenTestView(ArchiveHandle parent, const char* subPath) {
  Archive* root = Corvanta::Varko::GetArchivePtr(parent, true);
  if (!root) return 0;
  auto* view = new Archive;
  view->parent = parent;
  view->path = root->path;
  view->viewSubPath = subPath;
  if (!Corvanta::Varko::ClaimArchiveSlot(Corvanta::Varko::GetRegistry(), view, nullptr, "OpenTestView", subPath)) {
    delete view;
    EXPECT_TRUE(Corvanta::Varko::ReleaseArchivePtr(root));
    return 0;
  }
  view->openCount.fetch_add(1);
  return view->handle;
}

// Records the handle of every archive whose teardown ran the hook, in order.
class TeardownLog {
 public:
  static TeardownLog& Get() {
    static TeardownLog log;
    return log;
  }
  void Add(ArchiveHandle handle) {
    std::lock_guard<std::mutex> hold(mutex_);
    handles_.push_back(handle);
  }
  std::vector<ArchiveHandle> Take() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<ArchiveHandle> taken;
    taken.swap(handles_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::vector<ArchiveHandle> handles_;
};

inline bool RecordingWriteBack(Archive* archive) {
  TeardownLog::Get().Add(archive->handle);
  return true;
}

inline bool FailingWriteBack(Archive* archive) {
  TeardownLog::Get().Add(archive->handle);
  return false;
}

// Installs a write-back hook on an open archive (as the first change of an archive does).
inline void SetWriteBack(ArchiveHandle handle, Corvanta::Varko::WriteBackHook hook) {
  Archive* archive = Corvanta::Varko::GetArchivePtr(handle, false);
  ASSERT_NE(archive, nullptr);
  archive->writeBack = hook;
}

// The text of the calling thread's newest error record, "" when none.
inline std::string NewestRecordText() {
  const Corvanta::Error::Record* record = Corvanta::Error::GetRecords();
  return record && record->text ? record->text : "";
}

inline size_t OpenArchiveCount() {
  ArchiveHandle handles[256];
  return Corvanta::Varko::ListOpenArchives(handles, 256);
}

// Every test leaves the registry as it found it: no archive open.
class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenArchiveCount(), 0u);
    TeardownLog::Get().Take();
  }
  void TearDown() override { EXPECT_EQ(OpenArchiveCount(), 0u) << "a test left archives open"; }
};

}  // namespace RegistryTest
