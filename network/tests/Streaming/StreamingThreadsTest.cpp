// Eight threads read one streamed archive through its shared handle while the archive's locality
// questions come from another and a repair marks ranges absent. Run under TSan too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Corvanta/Network/Test/TestArchive.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/StorageHooks.h"
#include "helpers/StreamingFixture.h"

namespace Corvanta::Streaming {
namespace {
using Test::StreamingFixture;

// It adds nothing to StreamingFixture, whose temp, Start and Streamed supply the directory, the
// server and the streamed path.
class StreamingThreadsTest : public StreamingFixture {};

TEST_F(StreamingThreadsTest, EightReadersAQuestionerAndARepairShareOneArchive) {
  const std::vector<Network::Test::ArchiveMember> members = Network::Test::MakeMembers(2000000, 9);
  const std::string path = temp.Join("source.vrk");
  std::string error;
  ASSERT_TRUE(Network::Test::WriteTestArchive(path, members, &error)) << error;
  const std::string bytes = ::Corvanta::Test::TempDir::ReadFile(path);
  ASSERT_TRUE(Start({{"data.vrk", bytes}}));
  ArchiveHandle archive = 0;
  ASSERT_TRUE(SFileOpenArchive(Streamed("data.vrk").c_str(), 0, 0, &archive));
  File::Handle* core = nullptr;
  {
    // The archive's own core file: the one streamed handle every reader shares.
    File::Handle* handle = nullptr;
    ASSERT_TRUE(File::Open(Streamed("data.vrk").c_str(), File::kModeReadExisting, &handle));
    core = handle;
  }

  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0}, failed{0};
  std::vector<std::thread> readers;
  // Thread t starts at member t and steps by 2, so threads 0, 2, 4 and 6 read even members and the
  // others odd ones. From member 6 on, four threads meet on the same member.
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is shared by reference
    // and has to outlive the joins below.
    readers.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (size_t i = size_t(t); i < members.size(); i += 2) {
          ArchiveFileHandle* file = nullptr;
          if (SFileOpenFile(archive, members[i].name.c_str(), 0, &file) == kFileResultFailed) {
            ++failed;
            continue;
          }
          std::string data(members[i].data.size(), '\0');
          uint32_t count = 0;
          // A refused or short read counts as failed, while wrong counts full-length reads whose
          // bytes differ, so the two totals tell a failed read from bad data.
          if (!SFileReadFile(file, data.data(), uint32_t(data.size()), &count) || count != data.size()) ++failed;
          else if (data != members[i].data) ++wrong;
          (void)SFileCloseFile(file);  // read only
        }
      }
    });
  }
  std::thread questioner([&] {
    while (!stop.load()) {
      for (const auto& member : members) (void)Storage::IsArchivedFileLocal(archive, member.name.c_str());
      (void)Storage::StreamingIsRangeLocal(core, 0, bytes.size());
    }
  });
  std::thread repairer([&] {
    // The 5000-byte gaps start at 0, 37000, 74000 and so on, wrapped at the archive's size. The
    // loop ends after 40 gaps, or sooner once the readers are done.
    for (int i = 0; i < 40 && !stop.load(); ++i) {
      (void)Storage::MarkRangeAbsent(core, uint64_t(i) * 37000 % bytes.size(), 5000);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (std::thread& r : readers) r.join();
  // This has to come before the questioner's join: its loop has no other end, so joining first
  // would hang.
  stop.store(true);
  questioner.join();
  repairer.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  EXPECT_TRUE(File::Close(core));
  EXPECT_TRUE(SFileCloseArchive(archive));
}

}  // namespace
}  // namespace Corvanta::Streaming
