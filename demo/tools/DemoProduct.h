// The demo product's archives, made at build time from its sources: the bootstrap archive
// "Installer Tome.vrk" with the installer's data files, the source archives that the file list
// installs from, and the patch archive of its update. The data inside them is made here, the same
// bytes on every build, so that the digests and sizes written in the file list hold.
//
// Build writes every archive under a temporary name and renames it when complete, so a failed run
// leaves no archive that looks finished. Single-threaded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace DemoTools::Product {

using Bytes = std::vector<uint8_t>;

// The archives' file names, in the folder Build writes to (the installer's bootstrap folder).
constexpr const char* kTome = "Installer Tome.vrk";
constexpr const char* kDataArchive = "Gravok II Data.vrk";
constexpr const char* kExtrasArchive = "Gravok II Extras.vrk";
constexpr const char* kUpdateArchive = "Gravok II Update.vrk";

// How an entry is stored in its archive.
// kEnciphered: zlib, then enciphered with the file key of the entry's name.
enum class Storage { kStored, kZlib, kBzip2, kLzma, kEnciphered };

struct Entry {
  std::string name;  // archive name, '\' separators
  Storage storage;
  Bytes data;
};

struct Sources {
  std::string product;  // demo/product: the data files and the InstallCD tree
  std::string payload;  // demo/payload: the texts shipped with the game
  std::string game;     // the demo game program
  // Made by the build's generators (pictures, fonts, ...): entries added to the tome after the
  // data files.
  std::vector<Entry> generated;
};

// The file at path; false with a reason when it cannot be read.
[[nodiscard]] bool ReadFile(const std::string& path, Bytes* out, std::string* error);

struct Archive {
  std::string fileName;
  std::vector<Entry> entries;
};

// Every archive with every entry, read from the sources and made; false with a reason when a
// source cannot be read or a sound cannot be encoded.
[[nodiscard]] bool Describe(const Sources& sources, std::vector<Archive>* archives, std::string* error);

// Describe, then each archive written into the folder (which must exist).
[[nodiscard]] bool Build(const Sources& sources, const std::string& folder, std::string* error);

// The data archive as it is streamed: the same entries in format version 3 with an MD5 after
// every raw chunk of kStreamedRawChunkSize bytes, written into the folder (which must exist).
constexpr uint32_t kStreamedRawChunkSize = 16384;
[[nodiscard]] bool BuildStreamedData(const Sources& sources, const std::string& folder, std::string* error);

// The product data of the progress-sheet route: ProductData.xml of the sources without its line
// "ProgressBarInMainWindow", so that an install shows its progress in the progress sheet instead
// of on the page Installing.xml. Written into the folder under kProgressSheetProductData, under a
// temporary name first; the tests hand it to start-up with --externalproductdataxml=.
constexpr const char* kProgressBarInMainWindow = "ProgressBarInMainWindow";
constexpr const char* kProgressSheetProductData = "ProductData-ProgressSheet.xml";
[[nodiscard]] bool WriteProgressSheetProductData(const Sources& sources, const std::string& folder, std::string* error);

// The made contents, for the tools and the tests that check what the file list names.
Bytes LevelsUpdate(const Bytes& levels);  // the level list after the update
Bytes Maps();                             // the map data as first installed
Bytes MapsUpdate();                       // and after the update
Bytes ReadMeUpdate(const Bytes& readMe);  // the read-me after the update
Bytes Tiles();
Bytes Tutorial();  // dropped by the update
Bytes Secrets();   // stored enciphered
Bytes World();  // above the installer's 20 MiB job size limit, compressible
// The data fork of the notes file with its trailer (type "TEXT", creator "GRVD", the trailer
// itself not written), and its resource fork.
Bytes NotesDataFork();
Bytes NotesResourceFork();
// The version file, "Gravok II Version", by which a later run tells which version is installed:
// as first installed, and after the update.
Bytes Version();
Bytes VersionUpdate();

// An Ogg Vorbis stream (mono, 22,050 Hz) of a few notes lasting about `seconds`.
[[nodiscard]] bool EncodeTune(double seconds, Bytes* out, std::string* error);

// The lowercase hexadecimal MD5 of the bytes.
std::string Md5Hex(const Bytes& bytes);

}  // namespace DemoTools::Product
