// An archive with raw-chunk MD5s streamed from a loopback server and read through SFile: every
// byte it uses has passed its digests; a damaged chunk is fetched again; wrong bytes never pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Network/Test/TestArchive.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/StorageHooks.h"
#include "helpers/StreamingFixture.h"

namespace Corvanta::Streaming {
namespace {
using Network::Test::ArchiveMember;
using Network::Test::Fault;
using Test::StreamingFixture;

class StreamedArchiveTest : public StreamingFixture {
 protected:
  void SetUp() override {
    StreamingFixture::SetUp();
    members = Network::Test::MakeMembers(900000, 7);
    const std::string path = temp.Join("source.vrk");
    std::string error;
    ASSERT_TRUE(Network::Test::WriteTestArchive(path, members, &error)) << error;
    bytes = ::Corvanta::Test::TempDir::ReadFile(path);
    ASSERT_FALSE(bytes.empty());
  }
  ArchiveHandle OpenArchive() {
    ArchiveHandle archive = 0;
    EXPECT_TRUE(SFileOpenArchive(Streamed("data.vrk").c_str(), 0, 0, &archive));
    return archive;
  }
  static std::string ReadMember(ArchiveHandle archive, const std::string& name) {
    ArchiveFileHandle* cell = nullptr;
    if (SFileOpenFile(archive, name.c_str(), 0, &cell) == kFileResultFailed) return "<no open>";
    std::string out(size_t(SFileGetFileSize(cell)), '\0');
    uint32_t count = 0;
    const bool read = out.empty() || SFileReadFile(cell, out.data(), uint32_t(out.size()), &count);
    (void)SFileCloseFile(cell);  // read only
    return read && count == out.size() ? out : "<no read>";
  }
  // The stored data of the first stored member, in the archive file.
  uint64_t StoredAt(ArchiveHandle archive, const ArchiveMember& member) {
    FileEntry entry{};
    EXPECT_TRUE(SFileGetFileEntry(archive, member.name.c_str(), nullptr, 0, nullptr, nullptr, &entry));
    return entry.position;  // the archive starts at 0 of its file
  }

  std::vector<ArchiveMember> members;
  std::string bytes;
};

TEST_F(StreamedArchiveTest, EveryMemberReadsThroughSFileAndOnceIsEnough) {
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "plain");
    ASSERT_TRUE(Start({{"data.vrk", bytes, chunked}}));
    ArchiveHandle archive = OpenArchive();
    for (const ArchiveMember& member : members) EXPECT_TRUE(ReadMember(archive, member.name) == member.data) << member.name;
    ASSERT_TRUE(SFileCloseArchive(archive));
    const size_t requests = Requests("data.vrk");
    archive = OpenArchive();
    for (const ArchiveMember& member : members) EXPECT_TRUE(ReadMember(archive, member.name) == member.data) << member.name;
    ASSERT_TRUE(SFileCloseArchive(archive));
    EXPECT_EQ(Requests("data.vrk"), requests);
    StreamingShutdown();
    ASSERT_EQ(std::remove(Streamed("data.vrk").c_str()), 0);
  }
}

// A byte flipped on disk in a present chunk: the archive's digest finds it, the repair marks the
// chunk absent, the layer fetches it again and the read gives the right bytes.
TEST_F(StreamedArchiveTest, ADamagedChunkOnDiskIsFetchedAgain) {
  ASSERT_TRUE(Start({{"data.vrk", bytes}}));
  ArchiveHandle archive = OpenArchive();
  const ArchiveMember& member = members[0];
  ASSERT_TRUE(ReadMember(archive, member.name) == member.data);
  const uint64_t at = StoredAt(archive, member) + 20000;
  ASSERT_TRUE(SFileCloseArchive(archive));
  StreamingShutdown();

  std::string partial = ::Corvanta::Test::TempDir::ReadFile(Streamed("data.vrk"));
  ASSERT_GT(partial.size(), at);
  partial[at] = char(partial[at] ^ 0x20);
  temp.WriteFile("root/files/data.vrk", partial);
  ASSERT_TRUE(Start({{"data.vrk", bytes}}));
  const size_t requests = Requests("data.vrk");
  archive = OpenArchive();
  EXPECT_TRUE(ReadMember(archive, member.name) == member.data);
  ASSERT_TRUE(SFileCloseArchive(archive));
  EXPECT_GT(Requests("data.vrk"), requests);
  StreamingShutdown();
  EXPECT_EQ(::Corvanta::Test::TempDir::ReadFile(Streamed("data.vrk"))[at], bytes[at]);
}

// A server that always sends one wrong byte: the read fails after its repairs and never hands out
// the wrong bytes.
TEST_F(StreamedArchiveTest, AServerThatAlwaysSendsWrongBytesFailsTheRead) {
  ASSERT_TRUE(Start({{"data.vrk", bytes}}));
  ArchiveHandle archive = OpenArchive();
  const ArchiveMember& member = members[0];
  Fault wrong;
  ASSERT_GT(member.data.size(), 40000u);
  wrong.flipByteAt = int64_t(StoredAt(archive, member) + 40000);  // past the chunks the open read
  server.SetFault("/files/data.vrk", wrong);
  const std::string read = ReadMember(archive, member.name);
  EXPECT_TRUE(read == "<no read>") << read.size();
  server.ClearFaults();
  EXPECT_TRUE(ReadMember(archive, member.name) == member.data);
  ASSERT_TRUE(SFileCloseArchive(archive));
}

}  // namespace
}  // namespace Corvanta::Streaming
