// The streaming layer over a temporary folder and a loopback server: handles, reads, listings,
// information, the requests it refuses, and what reaches the disk below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <thread>

#include "Corvanta/ByteOrder.h"

#include "Corvanta/Archive/StorageHooks.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Streaming/StreamingInternal.h"
#include "helpers/StreamingFixture.h"

namespace Corvanta::Streaming {
namespace {
using Network::Test::Fault;
using Test::StreamingFixture;

class StreamingLayerTest : public StreamingFixture {
 protected:
  File::Handle* OpenStreamed(const std::string& name, uint32_t mode = File::kModeReadExisting) {
    File::Handle* handle = nullptr;
    EXPECT_TRUE(File::Open(Streamed(name).c_str(), mode, &handle)) << name;
    return handle;
  }
};

TEST_F(StreamingLayerTest, StreamingOffEveryRangeIsLocal) {
  EXPECT_FALSE(StreamingIsEnabled());
  const std::string path = temp.WriteFile("plain", "abc");
  File::Handle* handle = nullptr;
  ASSERT_TRUE(File::Open(path.c_str(), File::kModeReadExisting, &handle));
  EXPECT_TRUE(Storage::StreamingIsRangeLocal(handle, 0, 1u << 30));
  EXPECT_FALSE(Storage::IsStreamedFile(handle));
  EXPECT_TRUE(File::Close(handle));
}

TEST_F(StreamingLayerTest, TwoOpensShareOneHandle) {
  const std::string data = Network::Test::GenerateBody(50000, 1);
  ASSERT_TRUE(Start({{"a.vrk", data}}));
  EXPECT_TRUE(StreamingIsEnabled());
  File::Handle* first = OpenStreamed("a.vrk");
  File::Handle* second = OpenStreamed(("a.vrk"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->streamingRecord->openCount, 2);
  // Requests the layer does not answer never reach a lower layer with its record.
  EXPECT_FALSE(File::SetPosition(first, 0, 0));
  int64_t position = 0;
  EXPECT_FALSE(File::GetPos(first, &position));
  EXPECT_TRUE(File::Close(first));
  std::string read;
  EXPECT_TRUE(ReadAll(second, 0, 100, &read));
  EXPECT_EQ(Internal::GetRegistry().handles.size(), 1u);
  EXPECT_TRUE(File::Close(second));
  EXPECT_TRUE(Internal::GetRegistry().handles.empty());
  EXPECT_EQ(GetManifestInfo()->Tracker().TrackedCount(), 0u);
  // A path that is not in the manifest opens below the layer, and is not registered.
  const size_t known = GetManifestInfo()->Registry().Size();
  const std::string plain = temp.WriteFile("root/plain", "x");
  File::Handle* other = nullptr;
  ASSERT_TRUE(File::Open(plain.c_str(), File::kModeReadExisting, &other));
  EXPECT_EQ(other->streamingRecord, nullptr);
  EXPECT_TRUE(File::Close(other));
  EXPECT_EQ(GetManifestInfo()->Registry().Size(), known);
}

// Reads are cut at the end of the file and fail at it; every range equals the source, and a range
// read once is read from disk after that.
TEST_F(StreamingLayerTest, ReadsEqualTheSourceAndAreFetchedOnce) {
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "plain");
    const std::string name = chunked ? "c.vrk" : "p.vrk";
    const std::string data = Network::Test::GenerateBody(300007, chunked ? 3 : 2);
    ASSERT_TRUE(Start({{name, data, chunked}}));
    File::Handle* handle = OpenStreamed(name);
    ASSERT_TRUE(handle);
    char buffer[10];
    uint32_t count = 10;
    ASSERT_TRUE(File::ReadAt(handle, buffer, int64_t(data.size() - 4), &count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(buffer, 4), data.substr(data.size() - 4));
    count = 10;
    EXPECT_FALSE(File::ReadAt(handle, buffer, int64_t(data.size()), &count));

    std::mt19937 random(5);
    for (int i = 0; i < 30; ++i) {
      const uint64_t offset = random() % data.size();
      const uint64_t size = 1 + random() % std::min<uint64_t>(data.size() - offset, 70000);
      std::string read;
      ASSERT_TRUE(ReadAll(handle, offset, size, &read));
      ASSERT_TRUE(read == data.substr(offset, size)) << offset << "+" << size;
    }
    std::string whole;
    ASSERT_TRUE(ReadAll(handle, 0, data.size(), &whole));
    EXPECT_TRUE(whole == data);
    EXPECT_TRUE(Storage::StreamingIsRangeLocal(handle, 0, data.size()));
    const size_t requests = Requests(name);
    ASSERT_TRUE(ReadAll(handle, 1234, 100000, &whole));
    EXPECT_EQ(Requests(name), requests);
    EXPECT_TRUE(File::Close(handle));
    StreamingShutdown();
  }
}

// The archive's questions: a missing range is not local until it was read; one marked absent is
// fetched again.
TEST_F(StreamingLayerTest, TheArchiveAsksAndMarksRanges) {
  const std::string data = Network::Test::GenerateBody(100000, 4);
  ASSERT_TRUE(Start({{"a.vrk", data}}));
  File::Handle* handle = OpenStreamed("a.vrk");
  ASSERT_TRUE(handle);
  EXPECT_TRUE(Storage::IsStreamedFile(handle));
  EXPECT_TRUE(Storage::HasWritableStorage(handle));
  EXPECT_FALSE(Storage::StreamingIsRangeLocal(handle, 20000, 10));
  EXPECT_TRUE(Storage::StreamingIsRangeLocal(handle, 20000, 0));
  std::string read;
  ASSERT_TRUE(ReadAll(handle, 16384, 16384, &read));
  EXPECT_TRUE(Storage::StreamingIsRangeLocal(handle, 20000, 10));
  const size_t requests = Requests("a.vrk");
  EXPECT_TRUE(Storage::MarkRangeAbsent(handle, 20000, 10));
  EXPECT_FALSE(Storage::StreamingIsRangeLocal(handle, 16384, 1));
  ASSERT_TRUE(ReadAll(handle, 20000, 10, &read));
  EXPECT_EQ(read, data.substr(20000, 10));
  EXPECT_EQ(Requests("a.vrk"), requests + 1);
  EXPECT_TRUE(File::Close(handle));
}

// An item of size 0 is a folder for the type and information requests and no file in listings;
// a folder that exists only in the manifest lists its files and folders in name order.
TEST_F(StreamingLayerTest, ManifestFoldersAndListings) {
  ASSERT_TRUE(Start({{"b.vrk", "bb"}, {"a.vrk", "a"}, {"empty", ""}},
                    "", "file=deep\r\n\tname=x.vrk\r\n\tpath=files/sub/deeper\r\n\tsize=5\r\n"));
  EXPECT_EQ(File::GetFileType(Streamed("a.vrk").c_str()), File::kTypeFile);
  EXPECT_EQ(File::GetFileType(Streamed("empty").c_str()), File::kTypeDirectory);
  File::Info info{};
  ASSERT_TRUE(File::GetPathInfo(Streamed("empty").c_str(), &info));
  EXPECT_EQ(info.type, File::kTypeDirectory);
  std::vector<std::pair<std::string, uint32_t>> listed;
  auto collect = [](const File::DirEntry* entry) -> uint8_t {
    static_cast<std::vector<std::pair<std::string, uint32_t>>*>(entry->context)->emplace_back(entry->name, entry->isDirectory);
    return 1;
  };
  ASSERT_TRUE(File::EnumerateDirectory((root + "/files").c_str(), &listed, collect, true));
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, uint32_t>>{{"a.vrk", 0}, {"b.vrk", 0}, {"sub", 1}}));
  listed.clear();
  ASSERT_TRUE(File::EnumerateDirectory(root.c_str(), &listed, collect, true));
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, uint32_t>>{{"files", 1}}));
}

// Information by path: a partial file at the path gives only its times; the size and type are
// the streamed file's.
TEST_F(StreamingLayerTest, InformationByPathKeepsTheStreamedSize) {
  const std::string data = Network::Test::GenerateBody(70000, 5);
  ASSERT_TRUE(Start({{"a.vrk", data}}));
  File::Handle* handle = OpenStreamed("a.vrk");
  ASSERT_TRUE(handle);
  std::string read;
  ASSERT_TRUE(ReadAll(handle, 0, 100, &read));
  EXPECT_GT(::Corvanta::Test::TempDir::ReadFile(Streamed("a.vrk")).size(), data.size());
  File::Info info{};
  ASSERT_TRUE(File::GetPathInfo(Streamed("a.vrk").c_str(), &info));
  EXPECT_EQ(info.size, data.size());
  EXPECT_EQ(info.type, File::kTypeFile);
  EXPECT_NE(info.modificationTime, 0);
  ASSERT_TRUE(File::GetInfo(handle, &info));
  EXPECT_EQ(info.size, data.size());
  EXPECT_TRUE(File::Close(handle));
}

// A manifest file is never deleted, moved or copied behind its partial file.
TEST_F(StreamingLayerTest, AManifestFileCannotBeDeletedMovedOrCopied) {
  ASSERT_TRUE(Start({{"a.vrk", "data"}}));
  File::Handle* handle = OpenStreamed("a.vrk");
  EXPECT_TRUE(File::Close(handle));
  const std::string other = temp.WriteFile("other", "o");
  EXPECT_FALSE(File::Delete(Streamed("a.vrk").c_str()));
  EXPECT_FALSE(File::Move(Streamed("a.vrk").c_str(), temp.Join("moved").c_str()));
  EXPECT_FALSE(File::Copy(Streamed("a.vrk").c_str(), temp.Join("copied").c_str(), false));
  EXPECT_FALSE(File::Move(other.c_str(), Streamed("a.vrk").c_str()));
  EXPECT_TRUE(::Corvanta::Test::TempDir::Exists(Streamed("a.vrk")));
  EXPECT_FALSE(::Corvanta::Test::TempDir::Exists(temp.Join("moved")));
  EXPECT_TRUE(File::Delete(other.c_str()));
}

// With the layer pushed, an ordinary file's flush still reaches the disk.
TEST_F(StreamingLayerTest, AnOrdinaryFlushReachesTheDisk) {
  ::Corvanta::Test::FaultInjection faults;
  ASSERT_TRUE(Start({{"a.vrk", "data"}}));
  const std::string path = temp.WriteFile("journal", "");
  File::Handle* handle = nullptr;
  ASSERT_TRUE(File::Open(path.c_str(), File::kModeReadWriteExisting, &handle));
  const uint32_t before = faults.Calls(::Corvanta::Test::FileFault::kFlush);
  EXPECT_TRUE(File::Flush(handle));
  EXPECT_EQ(faults.Calls(::Corvanta::Test::FileFault::kFlush), before + 1);
  faults.FailNth(::Corvanta::Test::FileFault::kFlush, 1);
  EXPECT_FALSE(File::Flush(handle));
  EXPECT_TRUE(File::Close(handle));
  StreamingShutdown();  // the fault layer must be on top again when it goes
}

// A block whose MD5 does not match is fetched again; one that never matches fails the read with
// the download's error.
TEST_F(StreamingLayerTest, BadBlocksAreFetchedAgainOrFailTheRead) {
  const std::string data = Network::Test::GenerateBody(100000, 6);
  ASSERT_TRUE(Start({{"once.vrk", data, true}, {"always.vrk", data, true}}));
  Fault once;
  once.flipByteAt = 20500;
  once.times = 1;
  server.SetFault("/files/once.vrk.0", once);
  Fault always;
  always.flipByteAt = 20500;
  server.SetFault("/files/always.vrk.0", always);
  File::Handle* good = OpenStreamed("once.vrk");
  std::string read;
  ASSERT_TRUE(ReadAll(good, 16384, 16384, &read));
  EXPECT_TRUE(read == data.substr(16384, 16384));
  EXPECT_GE(Streaming::Test::LogCount("MD5 check failed"), 1u);
  File::Handle* bad = OpenStreamed("always.vrk");
  Error::SetRecordsEnabled(1);
  EXPECT_FALSE(ReadAll(bad, 16384, 16384, &read));
  std::vector<Error::RecordCopy> records;
  EXPECT_TRUE(Error::CollectRecords(Error::GetRecords(), Error::kCategoryDownload, &records));
  EXPECT_FALSE(Storage::StreamingIsRangeLocal(bad, 16384, 16384));
  EXPECT_TRUE(File::Close(good));
  EXPECT_TRUE(File::Close(bad));
}

// The first of two servers stops in the middle of a read: the read completes from the second.
TEST_F(StreamingLayerTest, AReadOutlivesAServerThatStops) {
  const std::string data = Network::Test::GenerateBody(4 << 20, 7);
  Network::Test::TestServer second;
  ASSERT_TRUE(second.Start());
  Serve(second, {"a.vrk", data});
  Fault slow;
  slow.blockBytes = 65536;
  slow.delayPerBlockMs = 20;
  server.SetFault("/files/a.vrk", slow);
  ASSERT_TRUE(Start({{"a.vrk", data}}, ServerItemText("first", server.Url()) + ServerItemText("second", second.Url())));
  File::Handle* handle = OpenStreamed("a.vrk");
  std::thread stopper([this] {
    for (int i = 0; i < 6000 && server.BytesSent("/files/a.vrk") == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.Stop();
  });
  std::string read;
  const bool ok = ReadAll(handle, 0, data.size(), &read);
  stopper.join();
  ASSERT_TRUE(ok);
  EXPECT_TRUE(read == data);
  EXPECT_GT(second.RequestCount("/files/a.vrk"), 0u);
  EXPECT_TRUE(File::Close(handle));
}

// A server that may be switched off is, after it failed; with every server down a read fails.
TEST_F(StreamingLayerTest, FailedServersAreSwitchedOffAndAllDownFails) {
  const std::string data = Network::Test::GenerateBody(50000, 8);
  Network::Test::RefusingPort refusing;
  ASSERT_TRUE(Start({{"a.vrk", data}}, ServerItemText("gone", refusing.Url(), "\tcandeactivate=1\r\n\tmaxretry=2\r\n")));
  File::Handle* handle = OpenStreamed("a.vrk");
  Error::SetRecordsEnabled(1);
  std::string read;
  EXPECT_FALSE(ReadAll(handle, 0, 100, &read));
  EXPECT_FALSE(GetManifestInfo()->FindServer("gone")->active);
  EXPECT_EQ(GetManifestInfo()->PickServer({}), "");
  EXPECT_FALSE(ReadAll(handle, 0, 100, &read));
  EXPECT_FALSE(Storage::StreamingIsRangeLocal(handle, 0, 100));
  EXPECT_TRUE(File::Close(handle));
}

// A partial file whose footer gives larger chunks is filled by its own chunks: the read stages the
// whole chunk, stores it, and the next read of it asks nothing.
TEST_F(StreamingLayerTest, AStoreOfLargerChunksIsFilledByItsOwnChunks) {
  const std::string data = Network::Test::GenerateBody(300000, 10);
  const uint32_t k = 65536;
  std::string footer(24, '\0');
  std::memcpy(footer.data(), "ptv3", 4);
  ByteOrder::StoreLe32(footer.data() + 4, 3);
  ByteOrder::StoreLe32(footer.data() + 8, 1);
  ByteOrder::StoreLe64(footer.data() + 12, data.size());
  ByteOrder::StoreLe32(footer.data() + 20, k);
  temp.MakeFolder("root/files");
  temp.WriteFile("root/files/a.vrk", std::string(data.size(), '\0') + std::string(1, '\0') + footer);
  ASSERT_TRUE(Start({{"a.vrk", data}}));
  File::Handle* handle = OpenStreamed("a.vrk");
  std::string read;
  ASSERT_TRUE(ReadAll(handle, 70000, 100, &read));
  EXPECT_TRUE(read == data.substr(70000, 100));
  const size_t requests = Requests("a.vrk");
  EXPECT_EQ(requests, 1u);
  ASSERT_TRUE(ReadAll(handle, 65536, 65536, &read));
  EXPECT_TRUE(read == data.substr(65536, 65536));
  EXPECT_EQ(Requests("a.vrk"), requests);
  // Whole 16 KiB pieces inside a larger chunk are pieces of that chunk too.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ReadAll(handle, 3 * 65536 + 16384, 32768, &read));
    EXPECT_TRUE(read == data.substr(3 * 65536 + 16384, 32768));
  }
  EXPECT_EQ(Requests("a.vrk"), requests + 1);
  EXPECT_TRUE(File::Close(handle));
}

// With every slot of the chunk cache taken, a piece inside one chunk is staged in memory of its own.
TEST_F(StreamingLayerTest, AFullChunkCacheFailsNoRead) {
  const std::string data = Network::Test::GenerateBody(100000, 11);
  ASSERT_TRUE(Start({{"a.vrk", data}}));
  Storage::ChunkCache& cache = GetManifestInfo()->Tracker().Cache();
  for (int32_t slot = 0; slot < Storage::ChunkCache::kSlots; ++slot) cache.SetUseForTest(slot, 1);
  File::Handle* handle = OpenStreamed("a.vrk");
  std::string read;
  ASSERT_TRUE(ReadAll(handle, 20000, 10, &read));
  EXPECT_EQ(read, data.substr(20000, 10));
  EXPECT_TRUE(File::Close(handle));
}

// A long run of missing chunks is downloaded in pieces of at most 4 MiB, each stored as it comes.
TEST_F(StreamingLayerTest, LongRunsAreFetchedInPiecesOfFourMegabytes) {
  const std::string data = Network::Test::GenerateBody(10 << 20, 12);
  ASSERT_TRUE(Start({{"a.vrk", data}}));
  File::Handle* handle = OpenStreamed("a.vrk");
  std::string read(data.size(), '\0');
  uint32_t count = uint32_t(data.size());
  ASSERT_TRUE(File::ReadAt(handle, read.data(), 0, &count));
  EXPECT_TRUE(read == data);
  size_t pieces = 0;
  for (const Network::Test::RecordedRequest& r : server.Requests()) {
    long long first = 0, last = 0;
    if (r.path != "/files/a.vrk" || std::sscanf(r.Header("Range").c_str(), "bytes=%lld-%lld", &first, &last) != 2) continue;
    EXPECT_LE(last - first + 1, 4 << 20);
    ++pieces;
  }
  EXPECT_GE(pieces, 3u);
  EXPECT_TRUE(File::Close(handle));
}

// With the split-file bit the partial file keeps its data apart from its bits.
TEST_F(StreamingLayerTest, TheSplitBitOpensASplitPartialFile) {
  const std::string data = Network::Test::GenerateBody(40000, 9);
  ASSERT_TRUE(Start({{"a.vrk", data}}));
  temp.MakeFolder("root/files");  // the split form makes no folder
  File::Handle* handle = OpenStreamed("a.vrk", File::kModeReadExisting | File::kModeSplitPartial);
  ASSERT_TRUE(handle);
  std::string read;
  ASSERT_TRUE(ReadAll(handle, 0, data.size(), &read));
  EXPECT_TRUE(read == data);
  EXPECT_TRUE(File::Close(handle));
  EXPECT_EQ(::Corvanta::Test::TempDir::ReadFile(Streamed("a.vrk")), data);
  EXPECT_TRUE(::Corvanta::Test::TempDir::Exists(Streamed("a.vrk") + ".meta"));
}

}  // namespace
}  // namespace Corvanta::Streaming
