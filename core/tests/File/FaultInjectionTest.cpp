// The fault-injection layer of the test support.
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "File/FileTestSupport.h"

namespace Corvanta::Test {
namespace {
using namespace Corvanta::File;

class FaultInjectionTest : public TempDirTest {};

TEST_F(FaultInjectionTest, FailsTheNthCallOfAKindAndCountsEveryRequest) {
  std::string file = temp.Join("f");
  // Declared outside the scope of the layer, because the file stays open and is read again once
  // the layer is gone.
  Handle* handle = nullptr;
  {
    FaultInjection faults;
    EXPECT_EQ(FileTest::StackTables().front(), FaultInjection::Table());
    ASSERT_TRUE(Open(file.c_str(), kModeCreateNew, &handle));
    EXPECT_EQ(faults.Calls(FileFault::kCreate), 1u);
    faults.FailNth(FileFault::kWrite, 2, EIO);
    uint32_t count = 1;
    EXPECT_TRUE(WriteAt(handle, "a", 0, &count));
    EXPECT_FALSE(WriteAt(handle, "b", 1, &count));
    EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + EIO);
    EXPECT_EQ(FileTest::NewestRecordText(), "FaultInjection - injected write failure (5) - " + file);
    // The failed write stored nothing at offset 1, so this one fills it and the file holds "ac".
    EXPECT_TRUE(WriteAt(handle, "c", 1, &count));  // only the second one
    EXPECT_EQ(faults.Calls(FileFault::kWrite), 3u);
    // Calls counts by kind of fault and by single operation alike, and the write that was made to
    // fail counts in both.
    EXPECT_EQ(faults.Calls(kOpWriteAt), 3u);
    EXPECT_EQ(faults.Injected(), 1u);

    // Unlike FailNth, this fails the given call and those after it, so the positioned read and the
    // plain read both fail.
    faults.FailFrom(FileFault::kRead, 1, EIO);
    char buffer[2];
    count = 2;
    EXPECT_FALSE(ReadAt(handle, buffer, 0, &count));
    count = 2;
    EXPECT_FALSE(Read(handle, buffer, &count));
    faults.FailNth(FileFault::kFlush, 1, EROFS);
    EXPECT_FALSE(Flush(handle));
    EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + EROFS);
    // The fault for the first flush is used up, so the second goes through.
    EXPECT_TRUE(Flush(handle));
    faults.FailNth(FileFault::kRename, 1);
    EXPECT_FALSE(Move(file.c_str(), temp.Join("g").c_str()));
    EXPECT_TRUE(IsFile(file.c_str()));
    // The count starts when the fault is set: the open above was already one create, and still the
    // next create is the one that fails.
    faults.FailNth(FileFault::kCreate, 1, EDQUOT);
    EXPECT_FALSE(CreateDirectory(temp.Join("d").c_str(), false));
    // The fault is answered before the request reaches the file system, so no folder appears.
    EXPECT_FALSE(IsDirectory(temp.Join("d").c_str()));
    Handle* existing = nullptr;
    EXPECT_TRUE(Open(file.c_str(), kModeReadExisting, &existing));  // opens without create are not creates
    EXPECT_TRUE(Close(existing));
    // Only the second handle has been closed; the first is still open.
    EXPECT_EQ(faults.Calls(kOpClose), 1u);
  }
  // Popped on destruction: the default stack answers again.
  EXPECT_EQ(FileTest::StackTables().front(), PosixLayerTable());
  char buffer[2];
  uint32_t count = 2;
  // The lasting read fault went with the layer, though this handle was opened through it.
  EXPECT_TRUE(ReadAt(handle, buffer, 0, &count));
  EXPECT_EQ(std::string(buffer, 2), "ac");
  EXPECT_TRUE(Close(handle));
}

TEST_F(FaultInjectionTest, AFullDiskFailsEveryWriteWithNoSpace) {
  FaultInjection faults;
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(temp.Join("f").c_str(), kModeCreateNew, &handle));
  // Set after the open, so that the file is there to be written to.
  faults.SetDiskFull(true);
  for (int i = 0; i < 3; ++i) {
    uint32_t count = 4;
    EXPECT_FALSE(WriteAt(handle, "full", 0, &count));
    EXPECT_EQ(Error::GetLastError(), 128u);
  }
  // Reserving space claims blocks: it fails too, and cutting or growing without a reservation does not.
  EXPECT_FALSE(Reserve(handle, 4096));
  EXPECT_EQ(Error::GetLastError(), 128u);
  // Neither the failed writes nor the failed reservation changed the length.
  EXPECT_EQ(GetInfoPointer(handle)->size, 0u);
  EXPECT_TRUE(SetEndOfFile(handle, 8, 0));
  // The free space it reports can be set, for the messages that tell how much is missing.
  faults.SetFreeSpace(1000);
  EXPECT_EQ(GetFreeSpace(temp.c_str()), 1000u);
  // A negative value drops the set figure, and the real free space is reported again.
  faults.SetFreeSpace(-1);
  EXPECT_NE(GetFreeSpace(temp.c_str()), 1000u);
  faults.SetDiskFull(false);
  uint32_t count = 4;
  EXPECT_TRUE(WriteAt(handle, "room", 0, &count));
  // The file was grown to 8 bytes above. Reserving 4 cuts it to that length, which is why "room"
  // is the whole content at the end.
  EXPECT_TRUE(Reserve(handle, 4));
  EXPECT_TRUE(Close(handle));
  EXPECT_EQ(TempDir::ReadFile(temp.Join("f")), "room");
}

}  // namespace
}  // namespace Corvanta::Test
