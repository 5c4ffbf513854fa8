// A bounded mutation run over packer-made archives held in memory: each mutated copy is opened
// through the memory layer, listed, looked up and read. Nothing is expected of a damaged archive but
// that every call returns without crashing or reading out of bounds (run it under ASan); the
// unmutated seeds must read back whole, which shows the run reaches the readers at all.
#include <random>
#include <set>
#include <string>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Test/TempDir.h"
#include "EndToEnd/EndToEnd.h"

namespace {

using namespace EndToEnd;
namespace Pack = Corvanta::ArchiveTools::VrkPack;

constexpr int kMutations = 2000;
constexpr size_t kNamesLooked = 24;        // per archive
constexpr uint32_t kReadLimit = 256 << 10;  // bytes read per file

struct Seed {
  const char* name;
  Bytes bytes;
};

// Packs a small folder with these settings; the archive's bytes.
Bytes PackSeed(const Corvanta::Test::TempDir& temp, const std::string& name, const Pack::Settings& settings) {
  const std::string archive = temp.Join(name + ".vrk");
  Pack::PackSummary summary;
  std::string error;
  EXPECT_TRUE(Pack::PackFolder(temp.Join("in"), archive, settings, false, &summary, &error)) << error;
  return ReadDisk(archive);
}

// Opens the bytes as an archive over the memory layer, lists, looks up and reads what it can.
// Answers how many of the names read back whole.
size_t Exercise(const Bytes& bytes, uint32_t openFlags, const std::vector<std::string>& knownNames) {
  Corvanta::Util::ByteBuffer buffer;
  if (!bytes.empty()) {
    EXPECT_TRUE(buffer.Resize(bytes.size()));
    std::memcpy(buffer.bytes, bytes.data(), bytes.size());
  }
  ArchiveFileHandle* cell = nullptr;
  if (!System_Varko::OpenMemoryIO(&cell, &buffer)) {
    ADD_FAILURE() << "a memory file does not open";
    return 0;
  }
  ArchiveHandle archive = 0;
  const bool opened = SFileOpenArchive(cell, "mutated.vrk", 0, openFlags, &archive);
  EXPECT_TRUE(System_Varko::ReleaseIOHandle(&cell));
  if (!opened) return 0;
  std::set<std::string> names(knownNames.begin(), knownNames.end());
  for (const uint32_t order : {0u, uint32_t(kEnumBlockOrder)}) {
    const auto listed = Enumerate(archive, nullptr, kEnumFiles | kEnumFolders | kEnumDeleteMarkers | kEnumRecurse | order);
    for (size_t i = 0; i < listed.size() && names.size() < kNamesLooked; ++i) names.insert(listed[i].first);
  }
  size_t whole = 0;
  std::vector<uint8_t> piece(64 << 10);
  for (const std::string& name : names) {
    (void)SFileHasFile(archive, name.c_str(), 0, nullptr);
    ArchiveFileHandle* file = nullptr;
    if (SFileOpenFile(archive, name.c_str(), 0, &file) != kFileResultArchived) continue;
    const uint64_t size = SFileGetFileSize(file);
    uint64_t done = 0;
    uint32_t count = 0;
    while (done < kReadLimit && SFileReadFile(file, piece.data(), uint32_t(piece.size()), &count) && count) done += count;
    if (done == size) ++whole;
    (void)SFileSetFilePointer(file, int64_t(size / 2), kSeekBegin);
    (void)SFileReadFile(file, piece.data(), 100, &count);
    (void)SFileCloseFile(file);  // opened for reading: nothing to finish
  }
  EXPECT_TRUE(SFileCloseArchive(archive));
  return whole;
}

void Mutate(Bytes* bytes, std::mt19937* random) {
  static const uint32_t kValues[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 16, 4096, 0x10000};
  const int steps = 1 + int((*random)() % 4);
  for (int s = 0; s < steps && !bytes->empty(); ++s) {
    // Most damage where the structures are: the header at the start, the tables at the end.
    const size_t size = bytes->size();
    size_t at;
    switch ((*random)() % 3) {
      case 0: at = (*random)() % std::min<size_t>(size, 256); break;
      case 1: at = size - 1 - (*random)() % std::min<size_t>(size, 2048); break;
      default: at = (*random)() % size; break;
    }
    switch ((*random)() % 5) {
      case 0: (*bytes)[at] ^= uint8_t(1u << ((*random)() % 8)); break;
      case 1: (*bytes)[at] = uint8_t((*random)()); break;
      case 2:
        if (at + 4 <= size) {
          const uint32_t value = kValues[(*random)() % std::size(kValues)];
          std::memcpy(bytes->data() + (at & ~size_t(3)), &value, 4);
        }
        break;
      case 3: bytes->resize(at); break;
      default:
        for (size_t k = at; k < std::min(size, at + 1 + (*random)() % 64); ++k) (*bytes)[k] = uint8_t((*random)());
        break;
    }
  }
}

TEST(MutationFuzz, DamagedArchivesNeverCrashTheReaders) {
  Corvanta::Test::TempDir temp;
  temp.MakeFolder("in/Data/Deep");
  const Bytes text = Content(40000, 1), small = Content(700, 2);
  WriteDisk(temp.Join("in/Data/text.txt"), text);
  WriteDisk(temp.Join("in/Data/Deep/small.txt"), small);
  WriteDisk(temp.Join("in/top.bin"), Content(9000, 3));
  WriteDisk(temp.Join("in/empty.bin"), {});
  const std::vector<std::string> known = {"Data\\text.txt", "Data\\Deep\\small.txt", "top.bin", "empty.bin",
                                          "(listfile)", "(attributes)"};

  Pack::Settings v1;
  Pack::Settings v3;
  v3.formatVersion = 3;
  v3.sectorSize = 1024;
  v3.rawChunkSize = 2048;
  v3.compressTables = true;
  v3.compression = {{System_SComp::kMaskZlib, 0}, {System_SComp::kMaskBzip2, 0}, {System_SComp::kMaskLzma, 0},
                    {System_SComp::kMaskSparse, 0}};
  Pack::Settings plain;
  plain.compression.clear();
  plain.checksumFlags = kChecksumCrc32;
  const Seed seeds[] = {{"v1", PackSeed(temp, "v1", v1)}, {"v3", PackSeed(temp, "v3", v3)},
                        {"plain", PackSeed(temp, "plain", plain)}};
  // The four packed files and the listfile and attributes the write-back stored.
  for (const Seed& seed : seeds) EXPECT_EQ(Exercise(seed.bytes, kArchiveLoadTables, known), 6u) << seed.name;

  std::mt19937 random(77);
  const uint32_t flagChoices[] = {0, kArchiveLoadTables, kArchiveOpenLast, kArchiveOpenHeaderAtStart};
  for (int i = 0; i < kMutations; ++i) {
    const Seed& seed = seeds[random() % std::size(seeds)];
    Bytes bytes = seed.bytes;
    Mutate(&bytes, &random);
    const uint32_t flags = flagChoices[random() % std::size(flagChoices)];
    SCOPED_TRACE("mutation " + std::to_string(i) + " of " + seed.name);
    (void)Exercise(bytes, flags, known);
    if (HasFatalFailure() || HasFailure()) break;
  }
}

}  // namespace
