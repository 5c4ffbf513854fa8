// Copy and cross-volume move keep what they are given: permission bits, long names, links, and
// the data, moved inside the kernel or through a bounded buffer; a source that is no regular file
// is refused without waiting on it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Memory.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/FileTesting.h"
#include "Corvanta/Test/MemoryTesting.h"
#include "Corvanta/Test/TempDir.h"
#include "File/FileTestSupport.h"
#include "File/Posix.h"

namespace Corvanta::File {
namespace {
using Corvanta::Test::TempDir;
using FileTest::ModeOf;
using FileTest::Names;

// Bytes that differ from block to block, so a block copied to the wrong place shows.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  // 7919 is odd, so 256 bytes in a row take 256 different values. The quotient shifts the next
  // 4096-byte block by one: byte 0 is 0 and byte 4096 is 1.
  for (size_t i = 0; i < size; ++i) data[i] = char((i * 7919 + i / 4096) & 0xFF);
  return data;
}

class FileCopy : public Corvanta::Test::TempDirTest {
 protected:
  void TearDown() override {
    Testing::SetCopyRange(nullptr);
    Testing::SetForceCrossDevice(false);
  }
};

TEST_F(FileCopy, KeepsTheSourcesPermissionBits) {
  // None of the modes below has a bit that 022 masks, while a plain create under it gives 0644,
  // which is not among them. A copy that ignored the source's mode would therefore show.
  FileTest::ScopedUmask mask(022);
  for (bool layered : {false, true}) {
    // A layer above that takes part in reads and writes makes the copy go through requests.
    std::optional<Corvanta::Test::FaultInjection> layer;
    if (layered) layer.emplace();
    for (mode_t mode : {0600, 0640, 0755, 0444}) {
      // The mode is printed in decimal: 0600 shows as 384.
      SCOPED_TRACE(std::to_string(mode) + (layered ? " through a layer" : ""));
      std::string source = temp.WriteFile("src", "private");
      ::chmod(source.c_str(), mode);
      // The file to be replaced gets 0666, unlike every source mode, so a replacement that kept
      // the old file's bits would be noticed.
      std::string fresh = temp.Join("fresh"), replaced = temp.WriteFile("replaced", "old");
      ::chmod(replaced.c_str(), 0666);
      EXPECT_TRUE(Copy(source.c_str(), fresh.c_str(), false));
      EXPECT_TRUE(Copy(source.c_str(), replaced.c_str(), true));
      EXPECT_EQ(ModeOf(fresh), mode);
      EXPECT_EQ(ModeOf(replaced), mode);
      EXPECT_EQ(TempDir::ReadFile(replaced), "private");
      // The next round needs a free name for the copy that must not replace, and a source it can
      // write again after mode 0444.
      for (const std::string& path : {source, fresh, replaced}) ::unlink(path.c_str());
    }
  }
}

TEST_F(FileCopy, ALegalLongNameCopiesAndMovesAcrossVolumes) {
  // The temporary name beside the destination must fit the limit of one name as well.
  struct Case {
    const char* what;
    std::string name;
  } cases[] = {
      {"250 bytes", std::string(250, 'n')},
      {"255 bytes", std::string(255, 'n')},
      {"125 two-byte characters", [] {
         std::string name;
         // Each pair is one UTF-8 character of two bytes, so the name has 250 bytes: the limit of
         // 255 counts bytes, not characters.
         for (int i = 0; i < 125; ++i) name += "\xC3\xA9";
         return name;
       }()},
  };
  // Both folders lie in the same temporary folder, so without this the move would be a plain
  // rename and make no temporary copy.
  Testing::SetForceCrossDevice(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = temp.WriteFile("src", "data");
    std::string copied = temp.MakeFolder("copied") + "/" + c.name;
    std::string moved = temp.MakeFolder("moved") + "/" + c.name;
    // The order matters: the first copy needs a free name, the second replaces what the first
    // made, and the move comes last because it takes the source away.
    EXPECT_TRUE(Copy(source.c_str(), copied.c_str(), false));
    EXPECT_TRUE(Copy(source.c_str(), copied.c_str(), true));
    EXPECT_TRUE(Move(source.c_str(), moved.c_str()));
    EXPECT_EQ(TempDir::ReadFile(copied), "data");
    EXPECT_EQ(TempDir::ReadFile(moved), "data");
    // The exact listing also shows that the temporary name beside the destination is gone.
    EXPECT_EQ(Names(temp.Join("copied")), std::vector<std::string>{c.name});
    EXPECT_EQ(Names(temp.Join("moved")), std::vector<std::string>{c.name});
    // Each round makes the same two folders and expects a single name in them, so they must be
    // removed in between.
    EXPECT_TRUE(TempDir::RemoveTree(temp.Join("copied")) && TempDir::RemoveTree(temp.Join("moved")));
  }
}

// copy_file_range stand-ins.
std::atomic<int> kernelCopies{0};
ssize_t CountedCopy(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length, unsigned flags) {
  ++kernelCopies;
  return ::copy_file_range(in, inOffset, out, outOffset, length, flags);
}
ssize_t SmallSteps(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length, unsigned flags) {
  ++kernelCopies;
  // One byte more than 4096, so the steps end off the block boundaries. The 3 MiB and 5 bytes of
  // the test below need at least 768 such steps, each continuing where the last one stopped.
  return ::copy_file_range(in, inOffset, out, outOffset, std::min<size_t>(length, 4097), flags);
}
// Answers as the kernel does for two file systems it cannot copy between, moving nothing. The copy
// must then go on through a buffer, which the memory test below uses to force that path.
ssize_t AcrossFileSystems(int, off64_t*, int, off64_t*, size_t, unsigned) {
  ++kernelCopies;
  errno = EXDEV;
  return -1;
}
ssize_t Unsupported(int, off64_t*, int, off64_t*, size_t, unsigned) {
  ++kernelCopies;
  errno = ENOSYS;
  return -1;
}
ssize_t FailsAfterOneStep(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length, unsigned flags) {
  // The test looks at the count before the increment, so the first call moves up to 65536 bytes
  // and later ones fail with EIO, leaving a partly filled temporary copy. It needs the counter at
  // zero beforehand.
  if (kernelCopies++ == 0) return ::copy_file_range(in, inOffset, out, outOffset, std::min<size_t>(length, 65536), flags);
  errno = EIO;
  return -1;
}

TEST_F(FileCopy, DataMovesInsideTheKernelOrThroughABuffer) {
  // The 5 odd bytes make the last piece a short one.
  std::string data = Pattern(3 * 1024 * 1024 + 5);
  std::string source = temp.WriteFile("src", data);
  struct Case {
    const char* what;
    Testing::CopyRangeFunction copy;
    uint32_t code;  // 0: copies
  } cases[] = {
      {"in the kernel", CountedCopy, 0},
      {"in small steps", SmallSteps, 0},
      {"not across these file systems", AcrossFileSystems, 0},
      {"not supported", Unsupported, 0},
      {"failing midway", FailsAfterOneStep, Error::kSystemErrorBase + EIO},
  };
  std::string folder = temp.MakeFolder("out");
  std::string destination = temp.WriteFile("out/dst", "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kernelCopies = 0;
    Testing::SetCopyRange(c.copy);
    // Cleared so that the check below also shows that a refused kernel copy leaves no error code
    // behind when the buffer finishes the work.
    Error::SetLastError(0);
    bool copied = Copy(source.c_str(), destination.c_str(), true);
    Testing::SetCopyRange(nullptr);
    // Holds for the fallback cases too: the kernel copy is tried first.
    EXPECT_GT(kernelCopies.load(), 0);
    EXPECT_EQ(copied, c.code == 0);
    EXPECT_EQ(Error::GetLastError(), c.code);
    // The failing case has already moved 65536 bytes, yet the old file is whole, because the data
    // goes to a temporary file first.
    EXPECT_EQ(TempDir::ReadFile(destination), c.code ? "old" : data);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"dst"});  // no temporary copy left
    temp.WriteFile("out/dst", "old");
  }
}

// Records the largest block allocated while it is installed.
struct LargestAllocation : Memory::Testing::AllocationObserver {
  std::atomic<size_t> largest{0};
  // The observer is registered by address, so the object must stay in place until its destructor
  // takes it out again.
  LargestAllocation() { Memory::Testing::SetObserver(this); }
  ~LargestAllocation() override { Memory::Testing::SetObserver(nullptr); }
  void OnAlloc(void*, size_t size) override {
    // Keeps the maximum when threads allocate at once: a failed exchange loads the current value
    // into seen. With seen 10 and size 30, another thread's 50 ends the loop without a store.
    for (size_t seen = largest.load(); size > seen && !largest.compare_exchange_weak(seen, size);) {
    }
  }
  // Frees do not matter, since the largest single block is measured and not the total held.
  void OnFree(void*) override {}
};

TEST_F(FileCopy, ABufferedCopyHoldsAtMostOneMebibyte) {
  std::string data = Pattern(12 * 1024 * 1024);
  std::string source = temp.WriteFile("src", data);
  for (bool layered : {false, true}) {
    SCOPED_TRACE(layered ? "through a layer" : "across file systems");
    std::string destination = temp.Join(layered ? "layered" : "buffered");
    std::optional<Corvanta::Test::FaultInjection> layer;
    if (layered) layer.emplace();
    Testing::SetCopyRange(AcrossFileSystems);
    size_t largest;
    {
      // The scope holds the copy alone, so that the 12 MiB strings of the test itself stay out of
      // the measure.
      LargestAllocation observer;
      EXPECT_TRUE(Copy(source.c_str(), destination.c_str(), false));
      largest = observer.largest;
    }
    Testing::SetCopyRange(nullptr);
    // The lower bound proves that the observer saw the buffer; the upper one leaves 4096 bytes for
    // what is allocated along with it.
    EXPECT_GE(largest, size_t(1024 * 1024));
    EXPECT_LE(largest, size_t(1024 * 1024 + 4096));
    if (layered) {
      // 12 MiB in blocks of 1 MiB make 12 write requests.
      EXPECT_EQ(layer->Calls(kOpWriteAt), 12u);
    }
    // A plain comparison keeps a failure from printing 12 MiB.
    EXPECT_TRUE(TempDir::ReadFile(destination) == data);
  }
}

TEST_F(FileCopy, ASourceThatIsNoRegularFileIsRefusedWithoutWaiting) {
  std::string fifo = temp.Join("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string folder = temp.MakeFolder("folder");
  std::string out = temp.MakeFolder("out");
  // In a child with an alarm: a copy that waits for a writer to the fifo would never end.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);
    // Expectations that fail in the child would not reach the parent's result, so failures are
    // counted and passed as the exit code. At most 14 can add up, which fits.
    int failures = 0;
    for (const std::string& source : {fifo, folder, std::string("/dev/null")}) {
      for (bool layered : {false, true}) {
        std::optional<Corvanta::Test::FaultInjection> layer;
        if (layered) layer.emplace();
        if (Copy(source.c_str(), (out + "/copy").c_str(), false)) ++failures;
        if (Error::GetLastError() != Error::kFileNotFound) ++failures;
      }
    }
    // The device is the last source in the list, so the newest record is about it.
    if (FileTest::NewestRecordText() != "Posix Copy - Not a regular file - /dev/null") ++failures;
    // Without this a rename would move the fifo and never look at its type. Only the child is
    // changed, so nothing has to be set back.
    Testing::SetForceCrossDevice(true);
    if (Move(fifo.c_str(), (out + "/moved").c_str())) ++failures;
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The alarm's signal ends a child that waits, and then it has not exited by itself.
  ASSERT_TRUE(WIFEXITED(status)) << "the copy waited on the fifo";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Names(out).empty());
  EXPECT_TRUE(TempDir::Exists(fifo));
}

class FileCrossVolumeMove : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override { Testing::SetForceCrossDevice(true); }
  void TearDown() override { Testing::SetForceCrossDevice(false); }
};

TEST_F(FileCrossVolumeMove, ALinkMovesAsTheLink) {
  std::string target = temp.WriteFile("target", "target data");
  std::string folder = temp.MakeFolder("other");
  // The relative text leads to the target only from inside the new folder; where the link starts
  // out it points nowhere. A move that followed the link instead of taking its text would fail on
  // it.
  struct Case {
    const char* what;
    std::string text;  // what the link holds
  } cases[] = {
      {"absolute", target},
      {"relative", "../target"},
      {"dangling", "../nothing-here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string link = temp.Join("link"), moved = folder + "/moved";
    ASSERT_EQ(::symlink(c.text.c_str(), link.c_str()), 0);
    EXPECT_TRUE(Move(link.c_str(), moved.c_str()));
    EXPECT_FALSE(TempDir::Exists(link));
    char text[4096];
    // readlink writes no terminating zero, so the text is built from the returned length.
    ssize_t n = ::readlink(moved.c_str(), text, sizeof text);
    ASSERT_GT(n, 0) << "not a link";
    EXPECT_EQ(std::string(text, size_t(n)), c.text);
    EXPECT_EQ(TempDir::ReadFile(target), "target data");
    ::unlink(moved.c_str());
  }
  // Never onto an existing name.
  std::string link = temp.Join("link"), taken = temp.WriteFile("other/taken", "mine");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(Move(link.c_str(), taken.c_str()));
  EXPECT_EQ(TempDir::ReadFile(taken), "mine");
  EXPECT_TRUE(TempDir::Exists(link));
}

TEST(FileRealVolumes, AMoveToAnotherFileSystemKeepsDataModeAndLinks) {
  // The memory file system and the temporary folder are two volumes on most machines.
  TempDir here;
  std::string there = "/dev/shm/corvanta-test-XXXXXX";
  struct stat a, b;
  // mkdtemp comes last in the chain, so it makes its folder only when there really are two
  // volumes, and it writes the final name into the string in place.
  if (::stat("/dev/shm", &b) != 0 || ::stat(here.c_str(), &a) != 0 || a.st_dev == b.st_dev ||
      !::mkdtemp(there.data()))
    GTEST_SKIP() << "no second volume to move to";
  std::string data = Pattern(2 * 1024 * 1024 + 3);
  std::string source = here.WriteFile("src", data);
  ::chmod(source.c_str(), 0600);
  std::string link = here.Join("link");
  ASSERT_EQ(::symlink("src", link.c_str()), 0);
  EXPECT_TRUE(Move(source.c_str(), (there + "/src").c_str()));
  EXPECT_TRUE(Move(link.c_str(), (there + "/link").c_str()));
  EXPECT_TRUE(TempDir::ReadFile(there + "/src") == data);
  EXPECT_EQ(ModeOf(there + "/src"), mode_t(0600));
  char text[16];
  EXPECT_EQ(::readlink((there + "/link").c_str(), text, sizeof text), 3);  // still the relative link
  EXPECT_EQ(std::string(text, 3), "src");
  // Both sources are gone after the moves.
  EXPECT_TRUE(Names(here.Path()).empty());
  EXPECT_EQ(Names(there), (std::vector<std::string>{"link", "src"}));
  // This folder is outside the temporary one, so the test removes it itself.
  EXPECT_TRUE(TempDir::RemoveTree(there));
}

}  // namespace
}  // namespace Corvanta::File
