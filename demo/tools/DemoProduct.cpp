#include "DemoProduct.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Corvanta/Archive/Tools/PatchWriter.h"
#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Installer/Foundation/Test/OggFixture.h"
#include "LevelUpdate.h"

namespace DemoTools::Product {
namespace {

namespace VrkPack = Corvanta::ArchiveTools::VrkPack;
using Corvanta::ArchiveTools::WriteBsd0Patch;
using Corvanta::ArchiveTools::WriteBsdpPatch;
using Corvanta::ArchiveTools::WriteCopyPatch;

constexpr uint32_t kSectorSize = 16384;

// The data files that lie in the shared InstallCD folder of the tome, as named in demo/product.
const char* const kDataFiles[] = {
    "ProductDefs.xml",  "Localization.xml",  "ProductVariant.xml", "ProductData.xml",
    "PageLocalization.xml", "PageVisuals.xml", "EULA.html",
    // The pages.
    "InstallerPage.xml", "MainPage.xml", "InstallerInfo.xml", "FindInstall.xml", "Installed.xml",
    "Installing.xml", "InstallCompletePage.xml",
};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Deterministic pseudo-random numbers (a fixed linear congruential generator), the same on every
// platform and library, unlike the standard distributions.
struct Lcg {
  uint32_t state;
  uint32_t Next() { return state = state * 1664525u + 1013904223u; }
};

// Lines of words from a small vocabulary: text that compresses, but not to nothing.
Bytes Words(size_t size, uint32_t seed, const char* heading) {
  static const char* const kWords[] = {"crater", "ridge", "vent", "ore", "beacon", "drift", "spire",
                                       "basin", "relay", "dune", "shaft", "gate"};
  Lcg random{seed};
  std::string text = heading;
  while (text.size() < size) {
    char line[96];
    const uint32_t r = random.Next();
    std::snprintf(line, sizeof line, "%06zu %s %s %u,%u\n", text.size(), kWords[(r >> 8) % 12], kWords[(r >> 16) % 12],
                  (r >> 4) % 4096, (r >> 20) % 4096);
    text += line;
  }
  text.resize(size);
  return Text(text);
}

void Put32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

uint32_t FourCC(const char code[4]) {
  return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
         uint8_t(code[3]);
}

// The entry's stored bytes and block entry as the library writes it compressed: made in a scratch
// archive beside the staged one, which is removed again.
bool CompressedImage(const std::string& scratch, const Entry& entry, const VrkPack::Settings& settings, Bytes* stored,
                     FileEntry* block, std::string* error) {
  (void)::unlink(scratch.c_str());
  ArchiveHandle handle = 0;
  if (!VrkPack::CreateArchive(scratch, settings, &handle, error)) return false;
  bool ok = VrkPack::AddBytes(handle, entry.name, entry.data.data(), entry.data.size(), settings, error);
  if (ok && !SFileGetFileEntry(handle, entry.name.c_str(), nullptr, 0, nullptr, nullptr, block))
    ok = (*error = "cannot find \"" + entry.name + "\" just written: " + VrkPack::LibraryError(), false);
  ArchiveFileHandle* cell = nullptr;
  if (ok && SFileOpenFile(handle, entry.name.c_str(), kOpenRaw, &cell) != kFileResultArchived)
    ok = (*error = "cannot read \"" + entry.name + "\" back: " + VrkPack::LibraryError(), false);
  if (ok) {
    stored->assign(size_t(block->storedSize), 0);
    uint32_t count = 0;
    ok = SFileReadFile(cell, stored->data(), uint32_t(stored->size()), &count) && count == stored->size();
    if (!ok) *error = "cannot read \"" + entry.name + "\" back: " + VrkPack::LibraryError();
  }
  (void)SFileCloseFile(cell);  // opened for reading (null when the open failed)
  SFileAbortArchive(handle);   // the scratch archive is never finished
  (void)::unlink(scratch.c_str());
  return ok;
}

// The entry enciphered with the file key of its name, stored raw with the block entry that says so.
// Its sums come with the entry: the raw bytes are no content to compute them over.
bool AddEnciphered(ArchiveHandle handle, const std::string& scratch, const Entry& entry,
                   const VrkPack::Settings& settings, std::string* error) {
  Bytes stored;
  FileEntry block{};
  if (!CompressedImage(scratch, entry, settings, &stored, &block, error)) return false;
  block.flags |= kFileEncrypted;
  if (!SFileEncipherStoredData(entry.name.c_str(), &block, 0, settings.sectorSize, stored.data(), stored.size()))
    return *error = "cannot encipher \"" + entry.name + "\": " + VrkPack::LibraryError(), false;
  uint32_t checksums = 0;
  if (!SFileGetChecksumFlags(handle, &checksums) || !SFileSetChecksumFlags(handle, 0))
    return *error = "cannot switch the archive's sums off: " + VrkPack::LibraryError(), false;
  ArchiveFileHandle* cell = nullptr;
  bool ok = SFileCreateFile(handle, entry.name.c_str(), uint32_t(stored.size()), kOpenRaw, &cell);
  if (ok) {
    SFileSetFileEntry(cell, &block);
    ok = SFileWriteFile(cell, stored.data(), uint32_t(stored.size()));
    ok = SFileCloseFile(cell) && ok;
  }
  if (!ok) *error = "cannot write \"" + entry.name + "\" enciphered: " + VrkPack::LibraryError();
  if (!SFileSetChecksumFlags(handle, checksums) && ok)
    ok = (*error = "cannot switch the archive's sums on again: " + VrkPack::LibraryError(), false);
  return ok;
}

// rawChunkSize above 0: format version 3 with an MD5 after every raw chunk of that size.
bool WriteArchive(const std::string& folder, const Archive& archive, std::string* error, uint32_t rawChunkSize = 0) {
  const std::string path = folder + "/" + archive.fileName;
  const std::string staged = path + ".partial-" + std::to_string(::getpid());
  (void)::unlink(staged.c_str());  // a leftover of an earlier run that was cut off
  VrkPack::Settings settings;
  // The sector size of the archives the installer makes, so that entries copied block by block
  // ("vrkcopy") keep their stored sectors.
  settings.sectorSize = kSectorSize;
  if (rawChunkSize > 0) {
    settings.formatVersion = 3;
    settings.rawChunkSize = rawChunkSize;
  }
  ArchiveHandle handle = 0;
  if (!VrkPack::CreateArchive(staged, settings, &handle, error)) return false;
  for (const Entry& entry : archive.entries) {
    VrkPack::Settings entrySettings = settings;
    entrySettings.compression.clear();
    switch (entry.storage) {
      case Storage::kStored: break;
      case Storage::kZlib:
      case Storage::kEnciphered: entrySettings.compression.push_back({System_SComp::kMaskZlib, 0}); break;
      case Storage::kBzip2: entrySettings.compression.push_back({System_SComp::kMaskBzip2, 0}); break;
      case Storage::kLzma: entrySettings.compression.push_back({System_SComp::kMaskLzma, 0}); break;
    }
    // The archive compresses each new entry with the list set when the entry is created.
    if (!entrySettings.compression.empty()) {
      const System_SComp::Step step = entrySettings.compression.front();
      const uint16_t packed = uint16_t(step.mask | step.level << 8);
      SFileSetCompressionList(handle, 1, &packed);
    }
    const bool added =
        entry.storage == Storage::kEnciphered
            ? AddEnciphered(handle, staged + ".scratch", entry, entrySettings, error)
            : VrkPack::AddBytes(handle, entry.name, entry.data.data(), entry.data.size(), entrySettings, error);
    if (!added) {
      *error = archive.fileName + ": " + *error;
      SFileAbortArchive(handle);
      (void)::unlink(staged.c_str());
      return false;
    }
  }
  if (!VrkPack::CloseArchive(handle, path, error)) {
    (void)::unlink(staged.c_str());
    return false;
  }
  if (std::rename(staged.c_str(), path.c_str()) != 0) {
    *error = "cannot give \"" + path + "\" its name: " + std::strerror(errno);
    (void)::unlink(staged.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool ReadFile(const std::string& path, Bytes* out, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return *error = "cannot open \"" + path + "\": " + std::strerror(errno), false;
  out->clear();
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->insert(out->end(), buffer, buffer + n);
  const bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) return *error = "cannot read \"" + path + "\"", false;
  return true;
}

std::string Md5Hex(const Bytes& bytes) {
  uint8_t digest[16];
  Corvanta::Crypto::Md5Digest(digest, bytes.data(), bytes.size());
  char hex[33];
  Corvanta::Crypto::DigestToHex(digest, 16, hex);
  return hex;
}

Bytes LevelsUpdate(const Bytes& levels) {
  return Text(HardenLevels(std::string(levels.begin(), levels.end()), 7));
}

Bytes Maps() { return Words(256 * 1024, 0x6d617073, "Gravok II maps, version 2.0\n"); }

Bytes MapsUpdate() {
  // A few changed bytes all over and a longer end: a difference that is mostly zeros.
  Bytes maps = Words(256 * 1024, 0x6d617073, "Gravok II maps, version 2.1\n");
  for (size_t at = 1000; at < maps.size(); at += 4099) maps[at] = '#';
  const Bytes more = Words(6000, 0x6d6f7265, "# added in 2.1\n");
  maps.insert(maps.end(), more.begin(), more.end());
  return maps;
}

Bytes ReadMeUpdate(const Bytes& readMe) {
  Bytes updated = readMe;
  const Bytes note = Text(
      "\nVersion 2.1: harder levels every seventh sector, new map markers. The update applies to an\n"
      "installed demo in place; your saved games stay.\n");
  updated.insert(updated.end(), note.begin(), note.end());
  return updated;
}

Bytes Tiles() { return Words(64 * 1024, 0x74696c65, "Gravok II tiles\n"); }

Bytes Secrets() { return Words(40 * 1024, 0x73656372, "Gravok II: what the sectors hide\n"); }

Bytes Tutorial() { return Words(16 * 1024, 0x7475746f, "Gravok II tutorial\n"); }

Bytes Version() { return Text("2.0\n"); }
Bytes VersionUpdate() { return Text("2.1\n"); }

Bytes World() {
  constexpr size_t kSize = 22 * 1024 * 1024 + 4321;
  std::string text;
  text.reserve(kSize + 64);
  for (uint32_t block = 0; text.size() < kSize; ++block) {
    char line[64];
    std::snprintf(line, sizeof line, "world block %08u terrain=%u sky=%u\n", block, block % 17, block % 5);
    text += line;
  }
  text.resize(kSize);
  return Text(text);
}

Bytes NotesDataFork() {
  Bytes notes = Text("Notes of the Gravok II demo crew.\nSector 7 hides a second exit.\n");
  // The trailer the fork target reads: marker, 4 unread bytes, flags (1: the trailer is not
  // written, 2: set type and creator), type, creator, 12 unread bytes.
  const size_t start = notes.size();
  notes.insert(notes.end(), {':', 'V', 'E', 'R'});
  Put32(notes, 0);
  Put32(notes, 1 | 2);
  Put32(notes, FourCC("TEXT"));
  Put32(notes, FourCC("GRVD"));
  notes.resize(start + 32, 0);
  return notes;
}

Bytes NotesResourceFork() {
  Bytes fork(256);
  for (size_t i = 0; i < fork.size(); ++i) fork[i] = uint8_t(i * 7 + 3);
  return fork;
}

// The tune of four notes, 0.4 of full scale, at 22050 Hz in one channel.
bool EncodeTune(double seconds, Bytes* out, std::string* error) {
  constexpr uint32_t kRate = 22050;
  static const double kNotes[] = {392.0, 440.0, 523.25, 659.25};
  const uint32_t frames = uint32_t(seconds * kRate);
  const uint32_t noteFrames = frames / 4 + 1;
  const auto tune = [&](uint32_t frame, int) {
    return Corvanta::Installer::Test::Sine(kRate, kNotes[(frame / noteFrames) % 4], 0.4, frame);
  };
  return Corvanta::Installer::Test::EncodeVorbis(kRate, 1, frames, 0.3f, 0x47524b32, tune, out, error);
}

bool Describe(const Sources& sources, std::vector<Archive>* archives, std::string* error) {
  archives->clear();

  // The bootstrap archive: the data files start-up and the pages load, the generated pictures and
  // fonts, the failure sound and the file list.
  Archive tome{kTome, {}};
  for (const char* name : kDataFiles) {
    Entry entry{std::string("InstallCD\\ALL\\") + name, Storage::kZlib, {}};
    if (!ReadFile(sources.product + "/" + name, &entry.data, error)) return false;
    tome.entries.push_back(std::move(entry));
  }
  tome.entries.insert(tome.entries.end(), sources.generated.begin(), sources.generated.end());
  Entry fileList{"InstallCD\\InstallerFileList\\InstallerFileList.xml", Storage::kZlib, {}};
  if (!ReadFile(sources.product + "/InstallCD/InstallerFileList/InstallerFileList.xml", &fileList.data, error))
    return false;
  tome.entries.push_back(std::move(fileList));

  Bytes readMe, licence, levels, game;
  if (!ReadFile(sources.payload + "/ReadMe.txt", &readMe, error) ||
      !ReadFile(sources.payload + "/Licence.txt", &licence, error) ||
      !ReadFile(sources.payload + "/Data/Levels.txt", &levels, error) || !ReadFile(sources.game, &game, error))
    return false;

  // The game's data: one entry for each way of storing that the installer reads.
  Archive data{kDataArchive,
               {
                   {"ReadMe.txt", Storage::kStored, readMe},
                   {"Licence.txt", Storage::kZlib, licence},
                   {"Data\\Levels.txt", Storage::kBzip2, levels},
                   {"Data\\Maps.dat", Storage::kLzma, Maps()},
                   {"Data\\Tiles.dat", Storage::kZlib, Tiles()},
                   {"Data\\Tutorial.dat", Storage::kZlib, Tutorial()},
                   {"Data\\Secrets.dat", Storage::kEnciphered, Secrets()},
                   {"Data\\World.pak", Storage::kZlib, World()},
                   {"Bin\\Gravok II Demo", Storage::kZlib, game},
                   {"Gravok II Version", Storage::kStored, Version()},
               }};

  // Optional extras on a channel of their own: the theme that becomes a WAV file and the notes
  // file with its two forks.
  Archive extras{kExtrasArchive, {}};
  Entry theme{"Audio\\Theme.ogg", Storage::kStored, {}};
  if (!EncodeTune(2.0, &theme.data, error)) return false;
  extras.entries.push_back(std::move(theme));
  extras.entries.push_back({"Notes\\DF.Crew Notes", Storage::kZlib, NotesDataFork()});
  extras.entries.push_back({"Notes\\RF.Crew Notes", Storage::kStored, NotesResourceFork()});

  // The update: patches of three kinds and the list that names them.
  struct Patch {
    const char* name;  // the patched file
    const char* member;
    bool (*write)(const uint8_t*, size_t, const uint8_t*, size_t, Bytes*, std::string*);
    Bytes before, after;
  } patches[] = {
      {"Data\\Levels.txt", "Data\\Levels.txt.bsdp", WriteBsdpPatch, levels, LevelsUpdate(levels)},
      {"Data\\Maps.dat", "Data\\Maps.dat.bsd0", WriteBsd0Patch, Maps(), MapsUpdate()},
      {"ReadMe.txt", "ReadMe.txt.copy", WriteCopyPatch, readMe, ReadMeUpdate(readMe)},
  };
  Archive update{kUpdateArchive, {}};
  std::string list;
  for (const Patch& p : patches) {
    Entry entry{p.member, Storage::kZlib, {}};
    if (!p.write(p.before.data(), p.before.size(), p.after.data(), p.after.size(), &entry.data, error)) return false;
    list += Md5Hex(p.before) + ";" + Md5Hex(p.after) + ";" + p.name + ";" + Md5Hex(entry.data) + ";" + p.member + "\r\n";
    update.entries.push_back(std::move(entry));
  }
  update.entries.push_back({"installerpatch.lst", Storage::kStored, Text(list)});
  update.entries.push_back({"Gravok II Version", Storage::kStored, VersionUpdate()});

  archives->push_back(std::move(tome));
  archives->push_back(std::move(data));
  archives->push_back(std::move(extras));
  archives->push_back(std::move(update));
  return true;
}

bool BuildStreamedData(const Sources& sources, const std::string& folder, std::string* error) {
  std::vector<Archive> archives;
  if (!Describe(sources, &archives, error)) return false;
  for (const Archive& archive : archives)
    if (archive.fileName == kDataArchive) return WriteArchive(folder, archive, error, kStreamedRawChunkSize);
  *error = std::string("no archive ") + kDataArchive;
  return false;
}

bool Build(const Sources& sources, const std::string& folder, std::string* error) {
  std::vector<Archive> archives;
  if (!Describe(sources, &archives, error)) return false;
  for (const Archive& archive : archives)
    if (!WriteArchive(folder, archive, error)) return false;
  return true;
}

}  // namespace DemoTools::Product
