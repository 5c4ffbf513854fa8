/*
 * Runs InstallerFile and LineWriter against real files in a temporary folder and checks three
 * things: the status level, the action and message it carries, and the bytes that end up on disk.
 * Most cases open or create a file, work on it, close it and read it back by path, so the object
 * under test never vouches for its own result. Failures that a healthy disk would not give come
 * from FaultInjection. Where that object sits in its own block, the faults end with the block and
 * the later checks run on the normal disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Platform/FinderInfo.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/RunAsNobody.h"
#include "Corvanta/Test/TempDir.h"

namespace I = Corvanta::Installer;
using Corvanta::Test::FaultInjection;
using Corvanta::Test::FileFault;
using Corvanta::Test::TempDir;
using I::InstallerStatus;

namespace {
class InstallerFileTest : public Corvanta::Test::TempDirTest {};
}  // namespace

TEST_F(InstallerFileTest, OpenTakesEitherFormKeepsTheSlashFormAndRefusesASecondOpen) {
  const std::string first = temp.WriteFile("first.txt", "first");
  const std::string second = temp.WriteFile("second.txt", "second");
  I::InstallerFile file;
  EXPECT_EQ(file.GetName(), "<unknown>");
  // The Windows form goes in and the untouched slash path is compared, so this passes only if Open
  // converts the path before it stores the name.
  ASSERT_EQ(file.Open(I::PathToWindows(first).c_str()).level, InstallerStatus::kSuccess);
  EXPECT_EQ(file.GetName(), first);

  InstallerStatus again = file.Open(I::PathToWindows(second).c_str());
  EXPECT_EQ(again.level, InstallerStatus::kError);
  EXPECT_EQ(again.action.kind, InstallerStatus::kActionDefaultError);
  // The message names both files, and the refused one appears in its slash form although it was
  // passed in the Windows form.
  EXPECT_EQ(again.message, "<File" + second + "AlreadyOpenedAs" + first + "> <ContactTechSupport> (InstallerFile::Open)");
  char bytes[5];
  ASSERT_EQ(file.Read(5, bytes).level, InstallerStatus::kSuccess);  // the first file stays open
  EXPECT_EQ(std::string(bytes, 5), "first");
  // Create must refuse before it touches the path. If it emptied the file first and then noticed
  // the open one, the next check would find "second" gone.
  EXPECT_EQ(file.Create(second.c_str()).level, InstallerStatus::kError);
  EXPECT_EQ(TempDir::ReadFile(second), "second");

  I::InstallerFile missing;
  InstallerStatus status = missing.Open(temp.Join("missing").c_str());
  EXPECT_EQ(status.action.kind, InstallerStatus::kActionOpen);
  EXPECT_EQ(status.message, "<CouldntOpenFile" + temp.Join("missing") + "> <ContactTechSupport> (InstallerFile::Open)");
  EXPECT_FALSE(missing.IsOpen());
  // A failed Open must leave nothing behind; only Create may bring a new file into being.
  EXPECT_FALSE(TempDir::Exists(temp.Join("missing")));
}

TEST_F(InstallerFileTest, AFileTheUserMayOnlyReadOpensReadOnly) {
  const std::string path = temp.WriteFile("readonly.txt", "keep");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // The body may run as another user, who needs search permission on the folder to reach the file.
  // Without it Open would fail for the wrong reason and the body would return 1.
  ASSERT_EQ(::chmod(temp.c_str(), 0755), 0);
  // The outcome travels back as a number because the body may run through RunAsNobody: 1 means the
  // open failed, 2 a wrong level or action, 3 a wrong message, 0 that all held.
  auto body = [&] {
    I::InstallerFile file;
    // Missing write permission is not an error at this point; it shows only when something is
    // written.
    if (file.Open(path.c_str()).level != InstallerStatus::kSuccess) return 1;
    InstallerStatus status = file.Overwrite(4, "lost");
    if (status.level != InstallerStatus::kError || status.action.kind != InstallerStatus::kActionWrite) return 2;
    if (status.message != "<ErrorWriting" + path + "> <ContactTechSupport> (InstallerFile::Overwrite)") return 3;
    return 0;
  };
  // Root may write whatever the permission bits say, so as root the test would prove nothing. The
  // body then runs as an unprivileged user, and -1 says that there is none.
  int result = ::geteuid() == 0 ? Corvanta::Test::RunAsNobody(body) : body();
  if (result == -1) GTEST_SKIP() << "no unprivileged user to drop to";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(TempDir::ReadFile(path), "keep");
}

TEST_F(InstallerFileTest, ReadsWritesAndSizes) {
  const std::string path = temp.Join("data.bin");
  I::InstallerFile file;
  ASSERT_EQ(file.Create(path.c_str()).level, InstallerStatus::kSuccess);
  ASSERT_EQ(file.Overwrite(11, "hello world").level, InstallerStatus::kSuccess);
  uint32_t size = 0;
  ASSERT_EQ(file.GetFileSize(&size).level, InstallerStatus::kSuccess);
  EXPECT_EQ(size, 11u);
  // Shrinking cuts the tail: of the 11 bytes "hello world" the first 5, "hello", remain.
  ASSERT_EQ(file.Resize(5).level, InstallerStatus::kSuccess);
  ASSERT_EQ(file.Close().level, InstallerStatus::kSuccess);
  EXPECT_EQ(TempDir::ReadFile(path), "hello");

  // Close makes the same object ready for another file; without it this Open would be refused.
  ASSERT_EQ(file.Open(path.c_str()).level, InstallerStatus::kSuccess);
  ASSERT_EQ(file.Overwrite(1, "J").level, InstallerStatus::kSuccess);  // an opened file starts at 0
  char bytes[8] = {};
  // Reads and writes share one position. The write above moved it from 0 to 1, so two bytes from
  // there are "el", and the zeroed array supplies the terminator for the string comparison.
  ASSERT_EQ(file.Read(2, bytes).level, InstallerStatus::kSuccess);
  EXPECT_STREQ(bytes, "el");
  // The file has not been closed yet, so this also shows that Overwrite does not hold bytes back.
  EXPECT_EQ(TempDir::ReadFile(path), "Jello");
  // Only two bytes are left: a read that ends early is a failure, not three bytes.
  InstallerStatus shortRead = file.Read(3, bytes);
  EXPECT_EQ(shortRead.level, InstallerStatus::kError);
  EXPECT_EQ(shortRead.action.kind, InstallerStatus::kActionMediaRead);
  EXPECT_EQ(shortRead.action.text, path.c_str());
  EXPECT_NE(shortRead.message.find("Reading" + path + "onDisk/>"), std::string::npos) << shortRead.message;
  // The failed read has used up the last two bytes, so not even one more can be had.
  EXPECT_EQ(file.Read(1, bytes).level, InstallerStatus::kError);  // at the end

  I::InstallerFile closed;
  // All four calls run while the list is built, before the first check. Each must notice that no
  // file is open and answer with an error.
  for (const InstallerStatus& status :
       {closed.GetFileSize(&size), closed.Resize(1), closed.Read(1, bytes), closed.Overwrite(1, "x")}) {
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_EQ(status.action.kind, InstallerStatus::kActionOpen);
  }
  // With no file there is no name to give, and the message leaves it out instead of using the
  // "<unknown>" that GetName returns.
  EXPECT_EQ(closed.Read(1, bytes).message, "<CouldntOpenFile> <ContactTechSupport> (InstallerFile::Read)");
  // Closing a file that was never opened is a success, so callers can close without asking first.
  EXPECT_EQ(closed.Close().level, InstallerStatus::kSuccess);
}

TEST_F(InstallerFileTest, ResizeOnAFullDiskSaysHowManyBytesAreMissing) {
  const std::string path = temp.WriteFile("image.dat", "0123456789");
  I::InstallerFile file;
  ASSERT_EQ(file.Open(path.c_str()).level, InstallerStatus::kSuccess);
  {
    FaultInjection faults;
    faults.SetDiskFull(true);
    faults.SetFreeSpace(1000);
    InstallerStatus status = file.Resize(4096);
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_EQ(status.action.kind, InstallerStatus::kActionLackOfSpace);
    // The shortfall is the requested length minus the free space: 4096 - 1000 = 3096. The 10 bytes
    // the file already has are not counted, which would have given 3086.
    EXPECT_EQ(status.action.text, "3096");
    EXPECT_EQ(status.message,
              "<Error128Creating" + path + "With4096Bytes> <ContactTechSupport> (InstallerFile::Resize)");
    // 1 << 20 is 1048576 free bytes, more than the 4096 asked for. The difference would be
    // negative, so the text must stop at 0.
    faults.SetFreeSpace(1 << 20);  // free space that the disk refuses all the same: nothing missing
    EXPECT_EQ(file.Resize(4096).action.text, "0");
  }
  uint32_t size = 0;
  ASSERT_EQ(file.GetFileSize(&size).level, InstallerStatus::kSuccess);
  EXPECT_EQ(size, 10u);  // the length stays
  EXPECT_EQ(file.Close().level, InstallerStatus::kSuccess);
  EXPECT_EQ(TempDir::ReadFile(path), "0123456789");
}

TEST_F(InstallerFileTest, FilesOf4GiBOrMoreAreAWarningAndCannotBeReadWhole) {
  const std::string path = temp.Join("huge.bin");
  {
    // The block only brings an empty file into being; the object is gone again before the file is
    // stretched by its path.
    I::InstallerFile file;
    ASSERT_EQ(file.Create(path.c_str()).level, InstallerStatus::kSuccess);
  }
  // 5LL << 30 is 5368709120 bytes, too many for 32 bits. Stretching leaves a hole instead of
  // writing data, and a file system that cannot do this skips the test.
  if (::truncate(path.c_str(), 5LL << 30) != 0) GTEST_SKIP() << "no sparse 5 GiB file here";
  I::InstallerFile file;
  ASSERT_EQ(file.Open(path.c_str()).level, InstallerStatus::kSuccess);
  uint32_t size = 0;
  InstallerStatus status = file.GetFileSize(&size);
  // The size is capped at the largest 32-bit value. Plain truncation would have reported 5 GiB as
  // 1073741824, which looks like a valid size.
  EXPECT_EQ(size, 4294967295u);
  EXPECT_EQ(status.level, InstallerStatus::kWarning);
  EXPECT_EQ(status.action.kind, InstallerStatus::kActionNone);
  EXPECT_EQ(status.message, "<File" + path + "IsOver4GB> <ContactTechSupport> (InstallerFile::GetFileSize)");

  Corvanta::Util::ByteBuffer buffer;
  status = I::InstallerFile::ReadWholeFile(path.c_str(), buffer);
  // The size that is only a warning above is an error for a whole read, and the buffer stays empty
  // instead of holding a part of the file.
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_EQ(buffer.size, 0u);
  EXPECT_EQ(buffer.bytes, nullptr);
}

TEST_F(InstallerFileTest, ReadWholeFile) {
  // Old contents go in first, so that a buffer left alone can be told from one that was emptied or
  // replaced.
  Corvanta::Util::ByteBuffer buffer(3);
  std::memcpy(buffer.bytes, "old", 3);
  InstallerStatus missing = I::InstallerFile::ReadWholeFile(temp.Join("missing").c_str(), buffer);
  EXPECT_EQ(missing.action.kind, InstallerStatus::kActionOpen);
  ASSERT_EQ(buffer.size, 3u);  // a file that cannot be opened leaves the buffer alone

  const std::string path = temp.WriteFile("page.xml", "<page/>");
  ASSERT_EQ(I::InstallerFile::ReadWholeFile(I::PathToWindows(path).c_str(), buffer).level, InstallerStatus::kSuccess);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.bytes), buffer.size), "<page/>");

  const std::string empty = temp.WriteFile("empty.xml", "");
  // An empty file is a success with a null pointer, so callers must go by the size before they
  // touch the bytes. The buffer still held the page from the step before, which shows that old
  // contents are dropped.
  ASSERT_EQ(I::InstallerFile::ReadWholeFile(empty.c_str(), buffer).level, InstallerStatus::kSuccess);
  EXPECT_EQ(buffer.size, 0u);
  EXPECT_EQ(buffer.bytes, nullptr);
}

TEST_F(InstallerFileTest, ReadWholeFileRefusesAFileAboveTheCallersLimit) {
  const std::string path = temp.WriteFile("skin.png", std::string(100, 'x'));
  // The limit is inclusive: the file of 100 bytes passes with 100 and is refused with 99. The path
  // is known only at run time, so the expected message carries %s in its place.
  struct Case {
    const char* name;
    uint64_t limit;
    const char* error;  // null: read whole
  } cases[] = {
      {"at the limit", 100, nullptr},
      {"one byte over it", 99, "<File%sOf100BytesIsOverTheLimitOf99Bytes> <ContactTechSupport> (InstallerFile::ReadWholeFile)"},
      {"no limit", I::InstallerFile::kNoLimit, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Corvanta::Util::ByteBuffer buffer(3);
    const InstallerStatus status = I::InstallerFile::ReadWholeFile(path.c_str(), buffer, c.limit);
    if (c.error) {
      std::string expected = c.error;
      expected.replace(expected.find("%s"), 2, path);
      EXPECT_EQ(status.level, InstallerStatus::kError);
      EXPECT_EQ(status.action.kind, InstallerStatus::kActionOpen);
      EXPECT_EQ(status.message, expected);
      // The buffer started with 3 bytes, so a file over the limit empties it, unlike a file that
      // cannot be opened.
      EXPECT_EQ(buffer.size, 0u);
    } else {
      EXPECT_EQ(status.level, InstallerStatus::kSuccess);
      EXPECT_EQ(buffer.size, 100u);
    }
  }
}

TEST_F(InstallerFileTest, AFailedCloseIsAnErrorAndForgetsTheFile) {
  const std::string path = temp.Join("log.txt");
  I::InstallerFile file;
  ASSERT_EQ(file.Create(path.c_str()).level, InstallerStatus::kSuccess);
  FaultInjection faults;
  faults.FailFrom(FileFault::kClose, 1);
  InstallerStatus status = file.Close();
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_EQ(status.action.kind, InstallerStatus::kActionDefaultError);
  EXPECT_EQ(status.message, "<Error105Closing" + path + "> <ContactTechSupport> (InstallerFile::Close)");
  // Even a failed close lets go of the file, so the object does not hang on to a handle in an
  // unknown state.
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(InstallerFileTest, CloseHandleKeepsTheNameUntilClose) {
  const std::string path = temp.WriteFile("a.txt", "a");
  I::InstallerFile file;
  ASSERT_EQ(file.Open(path.c_str()).level, InstallerStatus::kSuccess);
  // Only the handle goes here. The name stays for messages, while reading and writing need the
  // handle and are refused.
  file.CloseHandle();
  EXPECT_EQ(file.GetName(), path);
  EXPECT_EQ(file.GetHandle(), nullptr);
  EXPECT_EQ(file.Overwrite(1, "b").level, InstallerStatus::kError);
  // Close must cope with a handle that is already gone and still count as a success.
  EXPECT_EQ(file.Close().level, InstallerStatus::kSuccess);
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(InstallerFileTest, TypeCreatorAndFinderFlagsGoIntoTheFinderInformation) {
  const std::string path = temp.WriteFile("Gravok II.app.txt", "x");
  I::InstallerFile file;
  ASSERT_EQ(file.Open(path.c_str()).level, InstallerStatus::kSuccess);
  ASSERT_EQ(file.SetTypeAndCreator({0x54455854, 0x47525632}).level, InstallerStatus::kSuccess);  // TEXT, GRV2
  ASSERT_EQ(file.SetFinderFlags(0x4000).level, InstallerStatus::kSuccess);
  uint8_t info[Corvanta::Platform::kFinderInfoSize];
  ASSERT_EQ(Corvanta::Platform::ReadFinderInfo(path.c_str(), info), 0);
  // The codes are stored with the highest byte first, so 0x54455854 becomes the bytes 54 45 58 54,
  // "TEXT", on any host. The flags were set afterwards and must not have disturbed these eight
  // bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info), 8), "TEXTGRV2");
  // The flags follow in bytes 8 and 9, high byte first as well: 0x4000 gives 0x40 and then 0x00.
  EXPECT_EQ(info[8], 0x40);
  EXPECT_EQ(info[9], 0x00);
  EXPECT_EQ(std::count(info + 10, info + sizeof info, 0), long(sizeof info - 10));
}

TEST_F(InstallerFileTest, TypeAndCreatorFailuresAreWarningsFinderFlagFailuresErrors) {
  I::InstallerFile closed;
  struct Case {
    const char* name;
    InstallerStatus status;
    int32_t level;
    int32_t action;
  };
  const std::string path = temp.WriteFile("gone.txt", "x");
  I::InstallerFile gone;
  ASSERT_EQ(gone.Open(path.c_str()).level, InstallerStatus::kSuccess);
  // The object keeps its open handle while the path disappears, so whatever looks the file up by
  // path fails from here on.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  // The setters run while the table is built. A file that was never opened gives an error from
  // both, with a different action for each. A vanished path is where the levels part: only a
  // warning for type and creator, an error for the flags.
  Case cases[] = {
      {"type, closed", closed.SetTypeAndCreator({1, 2}), InstallerStatus::kError, InstallerStatus::kActionWrite},
      {"flags, closed", closed.SetFinderFlags(1), InstallerStatus::kError, InstallerStatus::kActionOpen},
      {"type, no file", gone.SetTypeAndCreator({1, 2}), InstallerStatus::kWarning, InstallerStatus::kActionNone},
      {"flags, no file", gone.SetFinderFlags(1), InstallerStatus::kError, InstallerStatus::kActionOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status.level, c.level);
    EXPECT_EQ(c.status.action.kind, c.action);
  }
  EXPECT_NE(cases[2].status.message.find("(InstallerFile::SetTypeAndCreator/FSPathMakeRef)"), std::string::npos);
}

TEST_F(InstallerFileTest, TheResourceForkIsTheSidecarBesideTheFile) {
  const std::string path = temp.WriteFile("Icon", "data fork");
  I::InstallerFile file;
  EXPECT_EQ(file.OpenRF(path.c_str()).action.kind, InstallerStatus::kActionOpen);  // no fork yet
  // The sidecar lies in the same folder, named with a dot in front and ".rsrc" behind: Icon
  // becomes .Icon.rsrc. The failed attempt above left the object free for another try.
  temp.WriteFile(".Icon.rsrc", "resource fork");
  ASSERT_EQ(file.OpenRF(I::PathToWindows(path).c_str()).level, InstallerStatus::kSuccess);
  // The name is that of the sidecar actually opened, not of the file the caller passed.
  EXPECT_EQ(file.GetName(), temp.Join(".Icon.rsrc"));
  // The fork is still open, so this is the refusal of a second open, reported under OpenRF's own
  // name.
  EXPECT_NE(file.OpenRF(path.c_str()).message.find("(InstallerFile::OpenRF)"), std::string::npos);
}

// ---- LineWriter

TEST_F(InstallerFileTest, LinesAreCollectedUntilTheBufferIsFull) {
  const std::string path = temp.Join("install.log");
  I::LineWriter writer;
  ASSERT_EQ(writer.Create(path.c_str()).level, InstallerStatus::kSuccess);
  const std::string line(100, 'x');
  for (int i = 0; i < 10; ++i) ASSERT_EQ(writer.WriteLine(line).level, InstallerStatus::kSuccess);
  // Ten lines of 100 characters and a two-byte line end make 1020 bytes, well below the point
  // where the writer passes them on.
  EXPECT_EQ(TempDir::ReadFile(path), "");  // nothing written yet
  ASSERT_EQ(writer.Close().level, InstallerStatus::kSuccess);
  std::string text = TempDir::ReadFile(path);
  ASSERT_EQ(text.size(), 1020u);
  EXPECT_EQ(text.substr(100, 2), "\r\n");

  // 40 lines of 102 bytes stay below 4096; the 41st crosses and goes out with the rest at once.
  ASSERT_EQ(writer.Create(path.c_str()).level, InstallerStatus::kSuccess);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(writer.WriteLine(line).level, InstallerStatus::kSuccess);
  // Create has also emptied the file, which still held 1020 bytes from the first round.
  EXPECT_EQ(TempDir::ReadFile(path).size(), 0u);
  // Write adds no line end: 40 * 102 + 4 = 4084 bytes, still below 4096.
  ASSERT_EQ(writer.Write("tail").level, InstallerStatus::kSuccess);
  EXPECT_EQ(TempDir::ReadFile(path).size(), 0u);
  ASSERT_EQ(writer.WriteLine(std::string(5000, 'y')).level, InstallerStatus::kSuccess);
  // Everything goes out, the long line included: 4080 + 4 + 5002 = 9086 bytes, with nothing held
  // back for the close.
  EXPECT_EQ(TempDir::ReadFile(path).size(), 40u * 102 + 4 + 5002);
  ASSERT_EQ(writer.Close().level, InstallerStatus::kSuccess);
}

TEST_F(InstallerFileTest, AFailedFlushIsAnErrorAndTheLinesAreGone) {
  const std::string path = temp.Join("messages.log");
  I::LineWriter writer;
  ASSERT_EQ(writer.Create(path.c_str()).level, InstallerStatus::kSuccess);
  ASSERT_EQ(writer.WriteLine("lost").level, InstallerStatus::kSuccess);
  {
    FaultInjection faults;
    faults.FailNth(FileFault::kWrite, 1, ENOSPC);
    InstallerStatus status = writer.Flush();
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_EQ(status.action.kind, InstallerStatus::kActionWrite);
    // The status comes up unchanged from the InstallerFile underneath, so the message names
    // Overwrite and not Flush.
    EXPECT_EQ(status.message, "<ErrorWriting" + path + "> <ContactTechSupport> (InstallerFile::Overwrite)");
  }
  ASSERT_EQ(writer.WriteLine("kept").level, InstallerStatus::kSuccess);
  ASSERT_EQ(writer.Close().level, InstallerStatus::kSuccess);
  // Had the failed flush kept its lines, "lost" would have gone out in front of "kept".
  EXPECT_EQ(TempDir::ReadFile(path), "kept\r\n");

  // A failed write in the close is the close's status.
  ASSERT_EQ(writer.Create(path.c_str()).level, InstallerStatus::kSuccess);
  ASSERT_EQ(writer.WriteLine("x").level, InstallerStatus::kSuccess);
  FaultInjection faults;
  faults.FailNth(FileFault::kWrite, 1);
  EXPECT_EQ(writer.Close().action.kind, InstallerStatus::kActionWrite);
  // The file is closed although its last lines could not be written.
  EXPECT_FALSE(writer.IsOpen());
}

TEST_F(InstallerFileTest, OpenForAppendContinuesAtTheEnd) {
  I::LineWriter writer;
  InstallerStatus missing = writer.OpenForAppend(temp.Join("missing.log").c_str());
  EXPECT_EQ(missing.action.kind, InstallerStatus::kActionOpen);
  // Appending needs an existing file; unlike Create, it does not make one.
  EXPECT_FALSE(TempDir::Exists(temp.Join("missing.log")));

  const std::string path = temp.WriteFile("install.log", "first\r\n");
  ASSERT_EQ(writer.OpenForAppend(path.c_str()).level, InstallerStatus::kSuccess);
  ASSERT_EQ(writer.WriteLine("second").level, InstallerStatus::kSuccess);
  ASSERT_EQ(writer.Close().level, InstallerStatus::kSuccess);
  EXPECT_EQ(TempDir::ReadFile(path), "first\r\nsecond\r\n");
}

TEST_F(InstallerFileTest, OpenForAppendFailsWhenTheEndCannotBeFound) {
  const std::string path = temp.WriteFile("install.log", "first\r\n");
  I::LineWriter writer;
  {
    FaultInjection faults;
    // The file information is needed to find the end. An opened file starts at 0, so going on
    // without it would write over "first".
    faults.FailFrom(FileFault::kHandleInfo, 1);
    InstallerStatus status = writer.OpenForAppend(path.c_str());
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_NE(status.message.find("(LineWriter::OpenForAppend)"), std::string::npos) << status.message;
  }
  EXPECT_FALSE(writer.IsOpen());
  // A writer without a file accepts lines and drops them, so logging code need not check whether
  // its log could be opened. The file on disk stays as it was.
  EXPECT_EQ(writer.WriteLine("nowhere").level, InstallerStatus::kSuccess);
  EXPECT_EQ(writer.Close().level, InstallerStatus::kSuccess);
  EXPECT_EQ(TempDir::ReadFile(path), "first\r\n");
}
