// Writes the starting corpora of the fuzz targets, each a valid input made by our own encoders:
// the SComp compressor, the test DCL encoder, the archive's patch writer and the test patch builders.
// Usage: corvanta_fuzz_seeds <folder>; every target gets <folder>/<target>/<seed>.
#include <Corvanta/Archive/Patch.h>
#include <Corvanta/Archive/SComp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Corvanta/Archive/Tools/PatchWriter.h"
#include "DclEncoder.h"
#include "PatchBuilders.h"
#include "Tables/TableFixtures.h"

using namespace ArchiveTest;

namespace {

// Target folders are created below this path. main sets it before any seed function runs, because
// Write uses it as it stands.
std::string root;
// Counts seeds that were refused, could not be built or could not be written. A failure does not
// stop the run: the other seed groups are still attempted, and main turns a nonzero count into
// exit status 1.
int failures = 0;

// mkdir creates only the last component, so the parent must exist already. EEXIST counts as
// success, which lets the seeds of one target share a folder and lets the tool run again over an
// earlier corpus.
bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
  std::fprintf(stderr, "corvanta_fuzz_seeds: cannot create \"%s\": %s\n", path.c_str(), std::strerror(errno));
  return false;
}

void Write(const char* target, const std::string& name, const Bytes& bytes) {
  std::string folder = root + "/" + target;
  if (!MakeFolder(folder)) {
    ++failures;
    return;
  }
  std::string path = folder + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fwrite may have filled only the stdio buffer, so a full disk can show up first when fclose
  // flushes it. Its result therefore counts as much as the write's.
  if (file && std::fclose(file) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "corvanta_fuzz_seeds: cannot write \"%s\": %s\n", path.c_str(), std::strerror(errno));
    // A partly written file must not stay in the corpus as if it were a valid seed.
    std::remove(path.c_str());
    ++failures;
  }
}

// Low byte first, as the targets read their sizes: 800 is 0x000320 and becomes 20 03 00. Bits
// above the 24th are dropped, so the value must stay below 16 MiB.
void Put24(Bytes& out, size_t value) {
  for (int i = 0; i < 3; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes Framed(const Bytes& header, const Bytes& body) {
  Bytes out = header;
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Seeds that the code under test refuses would start the fuzzer far from the deep paths.
void Check(bool ok, const char* what) {
  // A failed check is only counted. The callers go on and write the seed, and the exit status
  // carries the failure.
  if (ok) return;
  std::fprintf(stderr, "corvanta_fuzz_seeds: seed %s does not decode to its original\n", what);
  ++failures;
}

// The size is the capacity on the way in and the bytes produced on the way out, so a decode that
// succeeds but stops short is refused as well.
bool Expands(const Bytes& block, const Bytes& original) {
  Bytes out(original.size());
  size_t size = out.size();
  return System_SComp::Decompress(out.data(), &size, block.data(), block.size()) && size == out.size() &&
         out == original;
}

// The output buffer has exactly the target's size, and the bytes are compared too: a patch that
// applies without error but gives other content does not pass.
bool Applies(const Bytes& patch, const Bytes& source, const Bytes& target) {
  Bytes out(target.size());
  return Corvanta::Patch::ApplyFromMemory(patch.data(), patch.size(), out.data(), out.size(), source.data(),
                                          source.size()) &&
         out == target;
}

// A block of one compression step; the step must win (seed data is chosen to compress).
Bytes Compressed(const Bytes& input, uint8_t mask) {
  // The capacity equals the input size, which leaves no room for a result larger than the input.
  Bytes out(input.size());
  size_t size = out.size();
  uint8_t checksum = 0;
  System_SComp::Step step{mask, 0};
  // A compressed block starts with its method byte. Any other first byte means the step was not
  // used, and the seed would miss the decoder it is meant for. The empty result makes the caller
  // skip this case.
  if (!System_SComp::Compress(out.data(), &size, &checksum, input.data(), input.size(), 1, &step) || size == 0 ||
      out[0] != mask) {
    std::fprintf(stderr, "corvanta_fuzz_seeds: step 0x%02x did not compress its seed\n", mask);
    ++failures;
    return {};
  }
  out.resize(size);
  return out;
}

void ScompSeeds() {
  struct Case {
    uint8_t mask;
    Kind kind;
  };
  // Masks that contain 0x20 get input of the Runs kind, the others Text, so that each step has
  // something to compress.
  const Case cases[] = {{0x02, Kind::Text}, {0x10, Kind::Text}, {0x12, Kind::Text},
                        {0x20, Kind::Runs}, {0x22, Kind::Runs}, {0x30, Kind::Runs}};
  for (const Case& c : cases) {
    Bytes input = Make(c.kind, 800, c.mask);
    Bytes block = Compressed(input, c.mask);
    if (block.empty()) continue;
    char name[32];
    std::snprintf(name, sizeof name, "mask-%02x", c.mask);
    Check(Expands(block, input), name);
    Bytes header;
    Put24(header, input.size());
    header.push_back(c.mask == 0x22 ? 1 : 0);  // one seed decodes in place
    Write("ScompDecompress", name, Framed(header, block));

    // The same payload for the single stage behind the mask.
    static const uint8_t selectors[] = {0x20, 0x08, 0x02, 0x10, 0x12};
    // The Decoders seed starts with the position in selectors, not with the mask: 0x10 stands at
    // index 3, so its seed is 03, then 20 03 00 for 800 bytes, then the payload. The masks 0x22
    // and 0x30 are not in the table and give no Decoders seed.
    for (uint8_t s = 0; s < 5; ++s) {
      if (selectors[s] != c.mask) continue;
      Bytes stage = {s};
      Put24(stage, input.size());
      // The first byte of the block is the method byte, which a single stage does not take.
      Write("Decoders", name, Framed(stage, Bytes(block.begin() + 1, block.end())));
    }
  }
  // DCL: both literal modes; the SComp block carries the 0x08 method byte.
  for (int mode = 0; mode < 2; ++mode) {
    DclStream stream = RandomStream(mode, 4 + 2 * mode, 600, 7 + mode);
    Bytes encoded = stream.End();
    Bytes block = {System_SComp::kMaskDcl};
    block.insert(block.end(), encoded.begin(), encoded.end());
    Check(Expands(block, stream.output()), "dcl");
    Bytes header;
    Put24(header, stream.output().size());
    header.push_back(0);
    // The method byte goes in with the header so that the encoded stream can follow directly; the
    // result is the same as the header followed by the block checked above.
    header.push_back(System_SComp::kMaskDcl);
    Write("ScompDecompress", "dcl-" + std::to_string(mode), Framed(header, encoded));
    // 1 is the position of 0x08 in the selectors table above.
    Bytes stage = {1};
    Put24(stage, stream.output().size());
    Write("Decoders", "dcl-" + std::to_string(mode), Framed(stage, encoded));
  }
  // A stored block: as large as the expected size.
  Bytes stored = Make(Kind::Random, 64, 5);
  Bytes header;
  Put24(header, stored.size());
  header.push_back(0);
  Write("ScompDecompress", "stored", Framed(header, stored));
}

// The framing of the patch targets: flags, source length, target size, source bytes.
Bytes PatchHeader(uint8_t flags, const Bytes& source, size_t targetSize) {
  // The source length has two bytes, so a source must stay below 64 KiB: 200 becomes C8 00, and a
  // target size of 230 becomes E6 00 00.
  Bytes out = {flags, static_cast<uint8_t>(source.size()), static_cast<uint8_t>(source.size() >> 8)};
  Put24(out, targetSize);
  out.insert(out.end(), source.begin(), source.end());
  return out;
}

void PatchSeeds() {
  Bytes source = Make(Kind::Text, 200, 3);
  // The target is 30 bytes longer than the source, so the written difference has both an add run
  // (200 bytes) and a copy run (30 bytes).
  Bytes target = Make(Kind::Text, 230, 4);
  Bytes written, difference;
  std::string error;
  if (!Corvanta::ArchiveTools::WriteBsdpPatch(source.data(), source.size(), target.data(), target.size(), &written, &error) ||
      !Corvanta::ArchiveTools::WriteBsdiff40(source.data(), source.size(), target.data(), target.size(), &difference, &error)) {
    std::fprintf(stderr, "corvanta_fuzz_seeds: patch writer: %s\n", error.c_str());
    ++failures;
    return;
  }
  // Shared by the seeds below that turn this source into 230 bytes; the copy seed needs a frame of
  // its own.
  Bytes frame = PatchHeader(1, source, target.size());
  Check(Applies(written, source, target), "v2-bsdp");
  Write("Patch", "v2-bsdp", Framed(frame, written));

  // Several control entries with seeks, for more of the applier's paths.
  Bsdiff several;
  // Each entry is add, copy, seek. The adds sum to 180 and the copies to 50, which must match the
  // diff and extra blocks below and the target size of 230. The source position goes 0 to 80, back
  // to 30, on to 90, then to 190, so the last add run reaches past the 200 source bytes.
  several.control = {{80, 10, -50}, {60, 20, 100}, {40, 20, -1000}};
  several.diff.assign(180, 1);
  several.extra.assign(50, 2);
  several.targetSize = 230;
  Bytes severalBytes = several.Build();
  uint32_t crc = Crc(source);
  const uint32_t s = static_cast<uint32_t>(source.size()), t = static_cast<uint32_t>(target.size());
  // The qualified PatchHeader builds the header of the patch format itself; the function of the
  // same name above builds the fuzz framing.
  Bytes v2Bsd0 = V2(::ArchiveTest::PatchHeader(s, t),
                    {TransformChunk("BSD0", PackBsd0(severalBytes, 0)), Md5Chunk(source, target)});
  Bytes out(t);
  // Only success is asked for here, because no expected output exists for these hand-made control
  // entries.
  Check(Corvanta::Patch::ApplyFromMemory(v2Bsd0.data(), v2Bsd0.size(), out.data(), t, source.data(), s), "v2-bsd0");
  Write("Patch", "v2-bsd0", Framed(frame, v2Bsd0));
  Bytes legacyBsdp = Legacy(2, crc, s, t, difference);
  Check(Applies(legacyBsdp, source, target), "legacy-bsdp");
  Write("Patch", "legacy-bsdp", Framed(frame, legacyBsdp));
  Bytes legacyBsd0 = Legacy(4, crc, s, t, PackBsd0(difference, 24));
  Check(Applies(legacyBsd0, source, target), "legacy-bsd0");
  Write("Patch", "legacy-bsd0", Framed(frame, legacyBsd0));
  // The whole-file patch carries the source as its own target, so both sizes are 200 and the frame
  // must say 200 as well.
  Bytes legacyCopy = Legacy(1, crc, s, s, source);
  Check(Applies(legacyCopy, source, source), "legacy-copy");
  Write("Patch", "legacy-copy", Framed(PatchHeader(1, source, s), legacyCopy));

  Write("Bsdiff40", "simple", Framed(PatchHeader(1, source, target.size()), difference));
  Write("Bsdiff40", "several", Framed(PatchHeader(0, source, 230), severalBytes));

  Write("Bsd0", "plain", Framed({0}, PackBsd0(severalBytes, 0)));
  Write("Bsd0", "legacy", Framed({1}, PackBsd0(difference, 24)));
}

// Archives of every table shape, built by the table tests' builder, and the HET and BET data
// images of one of them.
void TableSeeds() {
  using namespace TablesTest;
  struct Seed {
    const char* name;
    uint8_t selector;
    ArchivePlan plan;
  };
  // v1 keeps the defaults of ArchivePlan; the other two change only what is set here.
  ArchivePlan v1, v1Compressed, v3;
  v1Compressed.compressTables = true;
  v1Compressed.files = SomeFiles(12, true);
  v3.version = 3;
  v3.storeHetBet = true;
  v3.compressHetBet = true;
  v3.rawChunkSize = 4096;
  const Seed seeds[] = {{"v1", 0, v1}, {"v1-compressed-hiblock", 0, v1Compressed}, {"v3-hetbet", 1, v3}};
  for (const Seed& seed : seeds) {
    BuiltArchive built = Build(seed.plan);
    Write("ArchiveTables", seed.name, Framed({seed.selector}, built.bytes));
  }
  Archive scratch;
  ArchivePlan plan;
  scratch.hashTable = EmptyHashTable(16);
  for (size_t i = 0; i < plan.files.size(); ++i) {
    // The hash entry stores i, and the block entry pushed at the end of this pass gets the same
    // index, so the two tables must be filled in step.
    InsertHash(&scratch.hashTable, plan.files[i].name.c_str(), uint32_t(i));
    FileEntry entry{};
    entry.position = plan.files[i].position;
    entry.flags = plan.files[i].flags;
    scratch.blockTable.push_back(entry);
  }
  const std::string listfile = ListfileOf(plan.files);
  // Both tables must exist before the code below dereferences scratch.het and scratch.bet.
  if (!BuildBETFromBlockTable(&scratch, false) || !BuildHETTable(&scratch, listfile.data(), listfile.size(), false)) {
    std::fprintf(stderr, "corvanta_fuzz_seeds: the HET and BET seeds cannot be built\n");
    ++failures;
    return;
  }
  // The buffers get their exact image sizes first, since the save calls write into memory they are
  // given.
  Bytes het(HETImageSize(*scratch.het)), bet(BETImageSize(*scratch.bet));
  if (!SaveHashEntryTableToBuffer(*scratch.het, het.data(), het.size()) ||
      !SaveBlockTableToBuffer(*scratch.bet, bet.data(), bet.size())) {
    std::fprintf(stderr, "corvanta_fuzz_seeds: the HET and BET seeds cannot be saved\n");
    ++failures;
    return;
  }
  Write("ArchiveTables", "het-image", Framed({4}, het));
  Write("ArchiveTables", "bet-image", Framed({6}, bet));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvanta_fuzz_seeds <folder>\n");
    return 2;
  }
  root = argv[1];
  if (!MakeFolder(root)) return 1;
  ScompSeeds();
  PatchSeeds();
  TableSeeds();
  // Status 2 is kept for wrong usage, so a script can tell it from seeds that failed.
  return failures ? 1 : 0;
}
