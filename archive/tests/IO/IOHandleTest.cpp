// The lifecycle of IOHandles: references, cells, the last close, names and the archived-file block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Archive/Archive.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "IO/IOStack.h"
#include "IO/IOTestLayers.h"
#include "Registry/RegistryFixture.h"

namespace V = System_Varko;
using namespace IOTest;

namespace {

// Opens a handle on the given device and wraps it in a cell that holds one reference. A failed
// open gives null, which the callers check.
ArchiveFileHandle* DeviceCell(TestStack* stack, Device* device) {
  IOHandle* handle = OpenOn(stack->Head(), device);
  return handle ? V::NewArchiveFileHandle(handle) : nullptr;
}

TEST(IOHandle, CopiesKeepTheFileOpenUntilTheLastRelease) {
  Device device;
  TestStack stack({DeviceLayerTable()});
  ArchiveFileHandle* first = DeviceCell(&stack, &device);
  ASSERT_NE(first, nullptr);
  ArchiveFileHandle* second = nullptr;
  // A copy is a new cell around the same IOHandle, so both cells see one open file and its count
  // rises to 2.
  V::IOHandleCopyRef(&second, first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->io, first->io);
  EXPECT_EQ(first->io->refCount.load(), 2);

  // The assignment takes a reference and gives one back on the same handle, so the count must end
  // where it began.
  EXPECT_TRUE(V::IOHandleAssign(second, second));  // onto itself: the handle stays alive
  EXPECT_EQ(first->io->refCount.load(), 2);

  EXPECT_TRUE(V::ReleaseIOHandle(&first));
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(device.closes, 0);
  EXPECT_TRUE(V::ReleaseIOHandle(&second));
  EXPECT_EQ(device.closes, 1);
  EXPECT_TRUE(V::ReleaseIOHandle(&second));  // an empty cell is accepted
}

TEST(IOHandle, AssignReleasesTheHandleTheTargetHeld) {
  Device a, b;
  TestStack stack({DeviceLayerTable()});
  ArchiveFileHandle* cellA = DeviceCell(&stack, &a);
  ArchiveFileHandle* cellB = DeviceCell(&stack, &b);
  ASSERT_TRUE(cellA && cellB);
  // cellA held the only reference to the first device's handle, so the assignment closes that
  // device at once. The second handle now has two references.
  EXPECT_TRUE(V::IOHandleAssign(cellA, cellB));
  EXPECT_EQ(a.closes, 1);
  EXPECT_EQ(cellA->io, cellB->io);
  EXPECT_TRUE(V::ReleaseIOHandle(&cellA));
  EXPECT_TRUE(V::ReleaseIOHandle(&cellB));
  // Still a single close: releasing cellA only lowered the count, and releasing cellB ended it.
  EXPECT_EQ(b.closes, 1);
}

TEST(IOHandle, AFailedLastCloseIsReported) {
  Device device;
  device.failClose = true;
  TestStack stack({DeviceLayerTable()});
  ArchiveFileHandle* cell = DeviceCell(&stack, &device);
  ASSERT_NE(cell, nullptr);
  ArchiveFileHandle* copy = nullptr;
  V::IOHandleCopyRef(&copy, cell);
  EXPECT_TRUE(V::ReleaseIOHandle(&copy));  // not the last reference: nothing closed
  EXPECT_EQ(device.closes, 0);
  EXPECT_FALSE(V::ReleaseIOHandle(&cell));
  EXPECT_EQ(device.closes, 1);
  // The reference is used up and the cell cleared even when the close reports failure.
  EXPECT_EQ(cell, nullptr);

  Device other;
  ArchiveFileHandle* target = DeviceCell(&stack, &other);
  ArchiveFileHandle* source = DeviceCell(&stack, &device);
  ASSERT_TRUE(target && source);
  // Set after both opens so that only the close of the handle being displaced is affected.
  other.failClose = true;
  // The result is that of the displaced handle's close. The assignment has still taken place, so
  // both cells now share the source's handle and must each be released.
  EXPECT_FALSE(V::IOHandleAssign(target, source));
  // Lets the final close of the shared handle succeed, so the two results below reflect the
  // reference counting alone.
  device.failClose = false;
  EXPECT_TRUE(V::ReleaseIOHandle(&target));
  EXPECT_TRUE(V::ReleaseIOHandle(&source));
}

TEST(IOHandle, LastReleaseFreesAHandleWhoseStackCannotClose) {
  // Under ASan a handle that is not freed is reported at exit.
  constexpr IOLayer kOpenOnly = {0, nullptr, {[](IOLayer*, IORequest*) { return true; }}, {}};
  TestStack stack({&kOpenOnly});
  // The open slot accepts the request without looking at it, so no device is needed. With no close
  // slot in the stack, freeing the handle cannot depend on a close request being handled.
  IOHandle* handle = OpenOn(stack.Head(), nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(V::ReleaseIOHandleRef(handle), 0);
}

TEST(IOHandle, EmptyCellsAnswerFailure) {
  // There are two ways to be empty: no cell at all, and a cell that holds no handle. Both have to
  // be answered without touching a handle.
  ArchiveFileHandle empty{nullptr};
  uint8_t byte;
  uint32_t count = 5;
  EXPECT_FALSE(V::IOHandleRead(nullptr, &byte, 0, 1, &count));
  // The 5 set above must be overwritten, so a caller who looks only at the count sees no bytes
  // after a failure.
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(V::IOHandleRead(&empty, &byte, 0, 1, nullptr));
  EXPECT_EQ(V::IOHandleGetSize(nullptr), ~uint64_t(0));
  EXPECT_EQ(V::IOHandleGetSize(&empty), ~uint64_t(0));
  uint64_t offset = 0;
  uint32_t length = 0;
  EXPECT_FALSE(V::IOHandleGetPhysicalSpan(&empty, &offset, &length, 0));
  // Starts non-null so that the result shows the copy storing null when its source holds nothing.
  ArchiveFileHandle* copy = &empty;
  V::IOHandleCopyRef(&copy, &empty);
  EXPECT_EQ(copy, nullptr);
  EXPECT_STREQ(SFileGetFileName(nullptr), "");
}

TEST(IOHandle, FileNamesAreCopiedBounded) {
  IOHandle* handle = V::NewIOHandle();
  char name[] = "Data\\Sounds\\Theme.ogg";
  // The handle merely points at the test's array, so the array must outlive each use of the name.
  handle->name = name;
  ArchiveFileHandle cell{handle};
  EXPECT_STREQ(SFileGetFileName(&cell), name);
  char buffer[6];
  // Filled with a visible character, so the comparison fails if the copy leaves out the
  // terminator.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_TRUE(SFileCopyFileName(&cell, buffer, sizeof buffer));
  // Six bytes hold five characters and the terminator. A name that is cut short still counts as
  // success.
  EXPECT_STREQ(buffer, "Data\\");
  handle->name = nullptr;
  // Without a name the copy succeeds too and empties the buffer, removing what the previous call
  // left.
  EXPECT_TRUE(SFileCopyFileName(&cell, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  V::FreeIOHandle(handle);
}

TEST(IOHandle, ArchivedFileBlockHoldsTheSectorTableItNeeds) {
  Corvanta::Varko::Archive archive;
  archive.sectorSize = 4096;
  // Compressed or imploded files get one entry per sector plus two: 4097 bytes need two sectors of
  // 4096, hence 4 entries. An empty file or a single unit counts as one sector, giving 3. Files
  // stored plainly get none.
  struct Case {
    const char* name;
    uint32_t flags;
    uint64_t fileSize;
    uint32_t openFlags;
    uint32_t entries;
  } cases[] = {
      {"stored", kFileExists, 100000, 0, 0},
      {"single unit", kFileExists | kFileCompress | kFileSingleUnit, 100000, 0, 3},
      {"one sector", kFileExists | kFileCompress, 4096, 0, 3},
      {"two sectors", kFileExists | kFileCompress, 4097, 0, 4},
      {"empty", kFileExists | kFileImplode, 0, 0, 3},
      {"big file without room", kFileExists | kFileCompress, 100000, V::kOpenArchivedNoTableRoom, 0},
      {"one sector without room", kFileExists | kFileCompress, 4096, V::kOpenArchivedNoTableRoom, 3},
      {"damaged size", kFileExists | kFileCompress, ~uint64_t(0), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileEntry entry{};
    entry.flags = c.flags;
    entry.fileSize = c.fileSize;
    V::ArchivedFileIOLayout layout;
    // The last two sizes, 48 and 24, are the room wanted for the handler and the error handler,
    // and they return in the layout checks below.
    IOHandle* handle = V::AllocArchivedFileIOHandle("Data\\File.txt", &archive, &entry, c.openFlags, 48, 24, &layout);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(layout.tableEntries, c.entries);
    EXPECT_GE(layout.nameOffset, sizeof(IOHandle));
    // The sizeof of a literal includes its terminator, so the name fits as a complete C string
    // before the table begins.
    EXPECT_GE(layout.tableOffset, layout.nameOffset + sizeof "Data\\File.txt");
    // Each table entry takes 4 bytes. These are lower bounds, which leaves room for padding
    // between the parts.
    EXPECT_GE(layout.handlerOffset, layout.tableOffset + size_t(c.entries) * 4);
    EXPECT_EQ(layout.handlerOffset % alignof(std::max_align_t), 0u);
    EXPECT_GE(layout.errorHandlerOffset, layout.handlerOffset + 48);
    EXPECT_GE(layout.total, layout.errorHandlerOffset + 24);
    // Zeroed, with the handle's own start values.
    const uint8_t* block = reinterpret_cast<const uint8_t*>(handle);
    // The name area is zero as well: the allocation reserves room for the name but leaves filling
    // it in to the caller.
    for (size_t i = layout.nameOffset; i < layout.total; ++i) ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(handle->repairable, 1);
    // A new block has no owner yet, which is why it is freed directly here instead of being
    // released.
    EXPECT_EQ(handle->refCount.load(), 0);
    V::FreeIOHandle(handle);
  }
  // Adding this handler size to the handle and the name would overflow size_t. The allocation has
  // to fail rather than return a block that is too small.
  EXPECT_EQ(V::AllocArchivedFileIOHandle("x", &archive, nullptr, 0, SIZE_MAX - 8, 0), nullptr);
}

}  // namespace

// ---- detaching from archives

namespace {
using namespace RegistryTest;

// Reads the count out of the packed state of the archive's registry slot, so the tests can compare
// references before and after a detach.
int32_t References(ArchiveHandle handle) {
  return Corvanta::Varko::SlotStateCount(
      Corvanta::Varko::GetRegistry()->slots[Corvanta::Varko::HandleSlot(handle)].state.load());
}

class IOHandleDetach : public RegistryFixture {};

TEST_F(IOHandleDetach, GivesBackTheOwnerAndTheViewItWasFoundIn) {
  const ArchiveHandle root = OpenTestArchive(1);
  const ArchiveHandle view = OpenTestView(root, "Sounds");
  ASSERT_TRUE(root && view);
  struct Case {
    const char* name;
    ArchiveHandle foundIn;
  } cases[] = {{"found in a view", view}, {"found in the owner", root}, {"no view", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the handle acquires anything, so equal counts afterwards mean that exactly the
    // acquired references were given back.
    const int32_t rootBefore = References(root), viewBefore = References(view);
    IOHandle* handle = V::NewIOHandle();
    handle->archive = Corvanta::Varko::GetArchivePtr(root, true);  // as the read layer's open takes them
    handle->foundIn = c.foundIn;
    // The view needs a reference of its own only if it differs from the owner. When the file was
    // found in the owner, one reference serves both fields, and releasing two would take one that
    // belongs to somebody else.
    if (c.foundIn && c.foundIn != root) {
      ASSERT_NE(Corvanta::Varko::GetArchivePtr(c.foundIn, true), nullptr);
    }
    EXPECT_TRUE(V::IOHandleDetachArchive(handle));
    EXPECT_EQ(handle->archive, nullptr);
    EXPECT_EQ(handle->foundIn, 0u);
    EXPECT_EQ(References(root), rootBefore);
    EXPECT_EQ(References(view), viewBefore);
    EXPECT_TRUE(V::IOHandleDetachArchive(handle));  // nothing left to give back
    V::FreeIOHandle(handle);
  }
  EXPECT_TRUE(SFileCloseArchive(view));
  EXPECT_TRUE(SFileCloseArchive(root));
}

TEST_F(IOHandleDetach, ReportsAFailedTeardownOfTheLastReference) {
  const ArchiveHandle root = OpenTestArchive(1);
  ASSERT_NE(root, 0u);
  IOHandle* handle = V::NewIOHandle();
  // This reference is what keeps the archive alive after its handle is closed below.
  handle->archive = Corvanta::Varko::GetArchivePtr(root, true);
  SetWriteBack(root, FailingWriteBack);
  EXPECT_TRUE(SFileCloseArchive(root));  // the file's reference keeps it alive
  // An empty log shows that closing the archive ran no teardown yet, which is why that call could
  // still succeed.
  EXPECT_EQ(TeardownLog::Get().Take().size(), 0u);
  // Giving back the last reference tears the archive down within this call, so the failing
  // write-back comes out as the result of the detach.
  EXPECT_FALSE(V::IOHandleDetachArchive(handle));
  EXPECT_EQ(TeardownLog::Get().Take(), std::vector<ArchiveHandle>{root});
  V::FreeIOHandle(handle);
}

}  // namespace
