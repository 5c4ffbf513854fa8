// The streaming questions of the archive library, with streaming off and with a fake storage.
#include <Corvanta/Archive/StorageHooks.h>
#include <gtest/gtest.h>

#include "Storage/FakeStreaming.h"

namespace Storage = Corvanta::Storage;
using StorageTest::FakeStorageFile;
using StorageTest::FakeStreaming;

namespace {
// Core file handles are only compared by the hooks, never used.
Corvanta::File::Handle plainFile, streamedFile, noStorageFile;
}  // namespace

TEST(StorageHooks, StreamingOffAnswersEveryRangeLocalAndNoFileStreamed) {
  // A precondition: hooks still installed by another test would make the answers below
  // meaningless.
  ASSERT_FALSE(Storage::StreamingIsOn());
  EXPECT_TRUE(Storage::StreamingIsRangeLocal(&streamedFile, 0, 4096));
  EXPECT_EQ(Storage::AcquireTrackedFile(&streamedFile), nullptr);
  EXPECT_FALSE(Storage::IsStreamedFile(&streamedFile));
  EXPECT_FALSE(Storage::HasWritableStorage(&streamedFile));
  EXPECT_FALSE(Storage::MarkRangeAbsent(&streamedFile, 0, 16));
  // Null is what AcquireTrackedFile returned above, so a caller may pass its result on without
  // testing it.
  Storage::ReleaseTrackedFile(nullptr);
}

// With streaming on, a file the hooks do not know is local, as is a null one, while a tracked file
// without a storage file is never local for a range that has bytes.
TEST(StorageHooks, RangeLocalityFollowsTheTrackedFile) {
  FakeStreaming streaming;
  // `streaming` owns the storage file, so the pointer is good only while that object lives.
  FakeStorageFile* storage = streaming.Track(&streamedFile, true);
  streaming.Track(&noStorageFile, false);
  storage->absent.emplace_back(8192, 12288);

  // The absent part is [8192, 12288): a range ending at 8192 or starting at 12288 is present, and
  // 8000 + 200 = 8200 reaches into it. The fake itself would call the empty range at 9000 absent,
  // so its answer has to come before the storage is asked.
  struct Case {
    const char* name;
    Corvanta::File::Handle* file;
    uint64_t offset, length;
    bool local;
  } cases[] = {
      {"present range", &streamedFile, 0, 8192, true},
      {"range touching the absent chunk", &streamedFile, 8000, 200, false},
      {"range inside the absent chunk", &streamedFile, 9000, 1, false},
      {"range after the absent chunk", &streamedFile, 12288, 100, true},
      {"empty range over absent bytes", &streamedFile, 9000, 0, true},
      {"plain file", &plainFile, 9000, 100, true},
      {"null file", nullptr, 9000, 100, true},
      {"streamed file without a storage file", &noStorageFile, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Storage::StreamingIsRangeLocal(c.file, c.offset, c.length), c.local);
    // Checked for each case, so that a reference kept by one kind of file is reported under its
    // name.
    EXPECT_EQ(streaming.Outstanding(), 0);
  }
  // The empty range was answered without asking the storage.
  for (const auto& [offset, length] : storage->asked) EXPECT_NE(length, 0u);
}

// Being streamed depends on the hooks knowing the file; writable storage also needs a storage file
// behind it.
TEST(StorageHooks, StreamedFilesAndWritableStorage) {
  FakeStreaming streaming;
  streaming.Track(&streamedFile, true);
  streaming.Track(&noStorageFile, false);
  EXPECT_TRUE(Storage::IsStreamedFile(&streamedFile));
  EXPECT_TRUE(Storage::IsStreamedFile(&noStorageFile));
  EXPECT_FALSE(Storage::IsStreamedFile(&plainFile));
  EXPECT_TRUE(Storage::HasWritableStorage(&streamedFile));
  EXPECT_FALSE(Storage::HasWritableStorage(&noStorageFile));
  EXPECT_FALSE(Storage::HasWritableStorage(&plainFile));
  // Each question above may take a reference but has to give it back before returning.
  EXPECT_EQ(streaming.Outstanding(), 0);

  // Here the caller holds the reference itself, and the count stays at 1 until it is released.
  Storage::TrackedFile* tracked = Storage::AcquireTrackedFile(&streamedFile);
  ASSERT_NE(tracked, nullptr);
  EXPECT_EQ(streaming.Outstanding(), 1);
  Storage::ReleaseTrackedFile(tracked);
  EXPECT_EQ(streaming.Outstanding(), 0);
}

TEST(StorageHooks, MarkingARangeAbsentMakesItRemote) {
  FakeStreaming streaming;
  FakeStorageFile* storage = streaming.Track(&streamedFile, true);
  streaming.Track(&noStorageFile, false);

  // Asked first, so that the later change can be put down to the marking alone.
  ASSERT_TRUE(Storage::StreamingIsRangeLocal(&streamedFile, 4096, 512));
  // Without a clean copy to fetch from, the fake just lists [4096, 4608) as absent.
  EXPECT_TRUE(Storage::MarkRangeAbsent(&streamedFile, 4096, 512));
  EXPECT_FALSE(Storage::StreamingIsRangeLocal(&streamedFile, 4096, 512));

  // Three different reasons to fail follow: the storage refuses, there is no storage file, and the
  // file is not tracked.
  storage->refuseMarking = true;
  EXPECT_FALSE(Storage::MarkRangeAbsent(&streamedFile, 0, 512));
  EXPECT_FALSE(Storage::MarkRangeAbsent(&noStorageFile, 0, 512));
  EXPECT_FALSE(Storage::MarkRangeAbsent(&plainFile, 0, 512));
  EXPECT_EQ(streaming.Outstanding(), 0);
}
