// A write-back that the disk refuses at one of its steps: whichever write, flush, rename or create
// fails, the archive opens again afterwards with either its old or its new content, whole.
#include <map>
#include <string>

#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "EndToEnd/EndToEnd.h"

namespace {

using namespace EndToEnd;
using Corvanta::Test::FileFault;
using Contents = std::map<std::string, Bytes>;

const Bytes kA = Content(20000, 1), kB = Content(5000, 2), kC = Content(300, 3), kC2 = Content(9000, 4),
            kD = Content(12345, 5);
const Contents kOld = {{"a.bin", kA}, {"Dir\\b.bin", kB}, {"c.txt", kC}};
const Contents kNew = {{"a.bin", kA}, {"c.txt", kC2}, {"Dir\\d.bin", kD}};

// "old", "new" or what went wrong, after a writable open (only such an open puts the backup of a
// failed write-back back; it changes nothing else).
std::string Judge(const std::string& path) {
  ArchiveHandle archive = Open(path, kArchiveLoadTables | kArchiveWritable);
  if (!archive) return "does not open (error " + std::to_string(SFileGetLastError()) + ")";
  Contents found;
  for (const auto& [name, result] : Enumerate(archive, nullptr, kEnumFiles | kEnumRecurse)) {
    bool ok = false;
    found[name] = Read(archive, name, &ok);
    if (!ok) found[name] = Bytes{'?'};
  }
  EXPECT_TRUE(SFileCloseArchive(archive));
  if (found == kOld) return "old";
  if (found == kNew) return "new";
  std::string names;
  for (const auto& [name, bytes] : found) names += " " + name + "(" + std::to_string(bytes.size()) + ")";
  return "garbage:" + names;
}

TEST(WriteBackFaults, EveryFailedStepLeavesTheOldOrTheNewArchive) {
  Corvanta::Test::TempDir temp;
  const std::string original = temp.Join("original.vrk");
  ArchiveHandle archive = Create(original);
  ASSERT_NE(archive, 0u);
  ASSERT_TRUE(Write(archive, "a.bin", kA));
  ASSERT_TRUE(Write(archive, "Dir\\b.bin", kB, 0));
  ASSERT_TRUE(Write(archive, "c.txt", kC));
  ASSERT_TRUE(SFileCloseArchive(archive));
  ASSERT_EQ(Judge(original), "old");
  const Bytes originalBytes = ReadDisk(original);

  const std::pair<FileFault, const char*> kinds[] = {
      {FileFault::kWrite, "write"}, {FileFault::kFlush, "flush"}, {FileFault::kRename, "rename"},
      {FileFault::kCreate, "create"}};
  std::map<std::string, int> faultsSeen;
  for (const auto& [kind, kindName] : kinds) {
    for (uint32_t n = 1; n <= 100; ++n) {
      SCOPED_TRACE(std::string(kindName) + " " + std::to_string(n));
      const std::string path = temp.Join(std::string(kindName) + std::to_string(n) + ".vrk");
      WriteDisk(path, originalBytes);
      archive = Open(path, kArchiveWritable);
      ASSERT_NE(archive, 0u);
      ASSERT_TRUE(Write(archive, "Dir\\d.bin", kD));
      ASSERT_EQ(SFileRemoveFile(archive, "Dir\\b.bin", 0), kFileResultArchived);
      ASSERT_TRUE(Write(archive, "c.txt", kC2, kFileCompress | kOpenLooseWholeName));
      uint32_t injected = 0;
      bool closed = false;
      {
        Corvanta::Test::FaultInjection faults;
        faults.FailNth(kind, n);
        closed = SFileCloseArchive(archive);
        injected = faults.Injected();
      }
      const std::string verdict = Judge(path);
      if (injected == 0) {
        // The write-back needs fewer steps of this kind: it went through whole.
        EXPECT_TRUE(closed);
        EXPECT_EQ(verdict, "new");
        break;
      }
      ++faultsSeen[kindName];
      EXPECT_TRUE(verdict == "old" || verdict == "new") << verdict;
      if (closed) {
        EXPECT_EQ(verdict, "new");  // a write-back that reported success wrote it all
      }
    }
  }
  // The write-back's writes (file data, tables, header) and its flush were reached.
  EXPECT_GE(faultsSeen["write"], 3);
  EXPECT_GE(faultsSeen["flush"], 1);
}

// A fault anywhere from the open for writing to the close: each change may fail on its own, so the
// archive may hold any mix of old and new files, but every file it lists reads back whole as one of
// its versions.
TEST(WriteBackFaults, AFaultDuringTheChangesLeavesNoDamagedFile) {
  Corvanta::Test::TempDir temp;
  const std::string original = temp.Join("original.vrk");
  ArchiveHandle archive = Create(original);
  ASSERT_NE(archive, 0u);
  for (const auto& [name, bytes] : kOld) ASSERT_TRUE(Write(archive, name, bytes, name == "Dir\\b.bin" ? 0 : kFileCompress));
  ASSERT_TRUE(SFileCloseArchive(archive));
  const Bytes originalBytes = ReadDisk(original);

  int faults = 0;
  for (uint32_t n = 1; n <= 200; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    const std::string path = temp.Join("changes" + std::to_string(n) + ".vrk");
    WriteDisk(path, originalBytes);
    uint32_t injected = 0;
    {
      Corvanta::Test::FaultInjection injection;
      injection.FailNth(FileFault::kWrite, n);
      archive = Open(path, kArchiveWritable);
      ASSERT_NE(archive, 0u);
      // Each change may fail; the run goes on as a caller would.
      (void)Write(archive, "Dir\\d.bin", kD);
      (void)SFileRemoveFile(archive, "Dir\\b.bin", 0);
      (void)Write(archive, "c.txt", kC2, kFileCompress | kOpenLooseWholeName);
      (void)SFileCloseArchive(archive);
      injected = injection.Injected();
    }
    // A writable open puts the backup of a failed write-back back.
    archive = Open(path, kArchiveLoadTables | kArchiveWritable);
    ASSERT_NE(archive, 0u) << "does not open (error " << SFileGetLastError() << ")";
    for (const auto& [name, result] : Enumerate(archive, nullptr, kEnumFiles | kEnumRecurse)) {
      bool ok = false;
      const Bytes bytes = Read(archive, name, &ok);
      const auto old = kOld.find(name), now = kNew.find(name);
      EXPECT_TRUE(ok && ((old != kOld.end() && bytes == old->second) || (now != kNew.end() && bytes == now->second)))
          << name << " reads as " << bytes.size() << " bytes that are neither of its versions";
    }
    EXPECT_TRUE(SFileCloseArchive(archive));
    // A name the faults left out of the archive can be created again.
    archive = Open(path, kArchiveWritable);
    ASSERT_NE(archive, 0u);
    for (const char* name : {"c.txt", "Dir\\d.bin"}) {
      if (SFileHasFile(archive, name, 0, nullptr) == kLookupNotFound) {
        EXPECT_TRUE(Write(archive, name, kC)) << name;
      }
    }
    EXPECT_TRUE(SFileCloseArchive(archive));
    if (injected == 0) break;
    ++faults;
  }
  EXPECT_GE(faults, 5);
}

}  // namespace
