// The archive library's flat call interface: VRK archives, their archived files and enumerators.
//
// Callers know an open archive only by its ArchiveHandle (0 = no archive) and an open file only by
// the ArchiveFileHandle cell an open call hands out. Every function may be called from any thread.
// A failing call answers false (or 0, or null) after storing its code as the library's last error
// (SFileGetLastError, one value for the whole process) and, where a text helps, pushing an error
// record of category 4 (Corvanta/Error.h). Codes are the SFILE_ERROR_* values below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Corvanta/Error.h"

namespace System_Varko {
struct IOHandle;
}
namespace Corvanta::Varko {
struct Archive;
class Enumerator;
}  // namespace Corvanta::Varko

// An open archive: bits 0-7 slot, 8-47 open sequence, 48-63 priority. Handles order archives by
// priority first and, at equal priority, the later-opened archive above the earlier one.
using ArchiveHandle = uint64_t;

// One block of an archive in memory: a stored file, a delete marker or a reusable free area.
struct FileEntry {
  uint64_t position;     // of the stored data, counted from the archive header
  uint64_t storedSize;   // bytes the data occupies, before raw-chunk MD5s
  uint64_t fileSize;     // bytes after decompression
  uint32_t flags;        // kFile* bits
  uint64_t fileTime;
  uint32_t crc32;
  uint8_t md5[16];
  uint8_t extraBit;      // read the file through the verification layer
  uint8_t deltaFlag;     // the entry is a delta file
};

// A heap cell holding one counted reference to an open file; every open routine hands one out and
// SFileCloseFile gives it back.
struct ArchiveFileHandle {
  System_Varko::IOHandle* io;
};

// Creation parameters of SFileCreateArchive (SFileInitCreateParams fills the defaults).
struct SFileCreateParams {
  uint32_t sectorSize;          // 16384
  uint32_t reserved1;           // 0; kept with the archive, no effect
  uint8_t compressTables;       // 0: store the hash and block tables compressed
  uint8_t forceExtendedHeader;  // 0: write the 208-byte header of format version 3
  uint32_t rawChunkSize;        // 0 = none; above 0 also selects format version 3
  uint8_t reserved2;            // 1; kept with the archive, no effect
  uint32_t reserved3;           // 0
  uint32_t reserved4;           // 0
};

// ---------------------------------------------------------------------------------------------
// Error codes (category 4 records and SFileGetLastError). One table, in Corvanta/Error.h.

constexpr uint32_t SFILE_ERROR_SUCCESS = 0;
constexpr uint32_t SFILE_ERROR_FILE_NOT_FOUND = Corvanta::Error::kArchiveFileNotFound;
constexpr uint32_t SFILE_ERROR_INVALID_HANDLE = Corvanta::Error::kArchiveInvalidHandle;
constexpr uint32_t SFILE_ERROR_INVALID_PARAMETER = Corvanta::Error::kArchiveInvalidParameter;
constexpr uint32_t SFILE_ERROR_NOT_ARCHIVE = Corvanta::Error::kArchiveNotArchive;
constexpr uint32_t SFILE_ERROR_BAD_PATHNAME = Corvanta::Error::kArchiveBadPathname;
constexpr uint32_t SFILE_ERROR_FILE_INVALID = Corvanta::Error::kArchiveFileInvalid;
constexpr uint32_t SFILE_ERROR_NOT_AUTHENTICATED = Corvanta::Error::kArchiveNotAuthenticated;
constexpr uint32_t SFILE_ERROR_CANNOT_CREATE_COPY_FILE = Corvanta::Error::kArchiveCannotCreateCopyFile;
constexpr uint32_t SFILE_ERROR_COPY_READ_FAILED = Corvanta::Error::kArchiveCopyReadFailed;
constexpr uint32_t SFILE_ERROR_COPY_WRITE_FAILED = Corvanta::Error::kArchiveCopyWriteFailed;

// ---------------------------------------------------------------------------------------------
// Flag words

// Entry flags (FileEntry::flags and the stored block table).
constexpr uint32_t kFileImplode = 0x00000100;
constexpr uint32_t kFileCompress = 0x00000200;       // multi-method compressor
constexpr uint32_t kFileCompressMask = 0x0000FF00;
constexpr uint32_t kFileEncryptMask = 0x000F0000;
constexpr uint32_t kFileEncrypted = 0x00010000;      // enciphered with the file key of its name
constexpr uint32_t kFileFixKey = 0x00020000;         // key adjusted by position and size
constexpr uint32_t kFileMetadataMask = 0x00F00000;
constexpr uint32_t kFileDelta = 0x00100000;
constexpr uint32_t kFileSingleUnit = 0x01000000;
constexpr uint32_t kFileDeleteMarker = 0x02000000;
constexpr uint32_t kFileSectorCompressed = 0x04000000;  // written, never tested
constexpr uint32_t kFileExists = 0x80000000;

// Archive open flags (SFileOpenArchive) and archive flags.
constexpr uint32_t kArchiveOpenHeaderAtStart = 0x8;
constexpr uint32_t kArchiveWritable = 0x10;
constexpr uint32_t kArchiveOpenLast = 0x20;
constexpr uint32_t kArchiveNewTables = 0x400;
constexpr uint32_t kArchiveLoadTables = 0x800;
constexpr uint32_t kArchiveDeltaRaw = 0x2000;       // delta files read as their patch data
constexpr uint32_t kArchiveDiskRefresh = 0x8000;    // passed to the disk layer as mode 0x8
constexpr uint32_t kArchiveCheckLocal = 0x20000;    // ask streaming storage before reading

// Checksum flags (SFileGetChecksumFlags).
constexpr uint32_t kChecksumCrc32 = 0x1;
constexpr uint32_t kChecksumMd5 = 0x4;

// ---------------------------------------------------------------------------------------------
// Opening and creating archives

// Opens an archive file by path (a relative path that names nothing is looked for below the base
// path), or a directory as a directory archive. A pending write-cache backup of the file is
// restored first. Errors: 2 not found, 108 not an archive, 2012 open failed, 2100 not local,
// 2200 tables failed to load (flag 0x800), 2201 no free slot, 87 priority above 0xFFFF.
[[nodiscard]] bool SFileOpenArchive(const char* path, uint32_t priority, uint32_t flags, ArchiveHandle* out);
// The same over a file that is already open (the archive takes its own reference to it); no
// backup is restored.
[[nodiscard]] bool SFileOpenArchive(ArchiveFileHandle* file, const char* path, uint32_t priority, uint32_t flags,
                                    ArchiveHandle* out);
// Creates an empty writable archive in the open file (with a user-data area of that size in front
// when not 0); params null: sector size 4096, version 1. Its changes are written back when it is
// closed. Errors: 87 bad parameters (a sector size that is not 512 << k, a raw chunk size from 1 to
// 511 with user data), 2201 no free slot.
[[nodiscard]] bool SFileCreateArchive(ArchiveFileHandle* file, const char* name, uint32_t priority,
                                      uint32_t userDataSize, ArchiveHandle* out,
                                      const SFileCreateParams* params = nullptr);
// A sub-folder of an open archive as an archive of its own (views hang off the root archive; a
// view of a directory archive is a directory archive of the sub-folder). Errors of GetArchivePtr, 2201.
[[nodiscard]] bool SFileOpenArchiveView(ArchiveHandle parent, const char* subPath, uint32_t priority,
                                        ArchiveHandle* out);

// ---------------------------------------------------------------------------------------------
// Archives: handles, registry and archive-level calls

[[nodiscard]] bool SFileCloseArchive(ArchiveHandle handle);
// Forgets the archive's unwritten changes and drops buffered data, puts the archive file back as
// it was before its first change, then closes it.
void SFileAbortArchive(ArchiveHandle handle);
[[nodiscard]] bool SFileFlushArchive(ArchiveHandle handle);
bool SFileQueryArchiveName(ArchiveHandle handle, char* buffer, size_t size);
// A view: "path#sub-path"; a directory archive: its directory.
bool SFileQueryArchiveFullName(ArchiveHandle handle, char* buffer, size_t size);
[[nodiscard]] bool SFileGetChecksumFlags(ArchiveHandle handle, uint32_t* flags);
bool SFileSetChecksumFlags(ArchiveHandle handle, uint32_t flags);
// Steps as in System_SComp::Step: mask in the low byte, level in the high byte.
void SFileSetCompressionList(ArchiveHandle handle, uint32_t count, const uint16_t* steps);
void SFileInitCreateParams(SFileCreateParams* params);
// Always true; *fileBacked tells whether the handle is valid and the archive has a file.
bool SFileArchiveIsFileBacked(ArchiveHandle handle, bool* fileBacked);
// The largest open handle below the given one (0 starts from the top); 0 when none is left.
ArchiveHandle SFileGetNextArchiveByPriority(ArchiveHandle handle);
// Relative archive paths are joined to it; the empty path restores the application's folder.
[[nodiscard]] bool SFileSetBasePath(const char* path);
uint32_t SFileGetLastError();
// Frees a buffer the library allocated (SFileLoadWholeFile); null is accepted.
bool SFileFreeBuffer(void* buffer);
// Bounded copy that turns every '\' into '/'; returns destination.
char* SFileToUnixPath(const char* source, char* destination, size_t size);

// ---------------------------------------------------------------------------------------------
// Archive views and file utilities

// The first open archive (slot order) with that path and no sub-path, compared without regard to
// letter case; 0 when none. Views do not match.
ArchiveHandle SFileFindOpenArchive(const char* path);
// The same for a view's path and sub-path (null = empty); a directory archive matches with the
// path "" and its directory.
ArchiveHandle SFileFindOpenArchiveView(const char* path, const char* subPath);
// Folder, one separator (the folder's first one, '/' when it has none) unless the folder is empty
// or ends with one, then the relative path without its leading separators; every separator made
// like the first one. False (161, empty buffer) when the result does not fit into size bytes.
[[nodiscard]] bool SFileMakeFullPath(char* buffer, size_t size, const char* folder, const char* relative);
// A new cell with one more reference to the archive's own IOHandle; false for a bad handle or an
// archive without a file.
[[nodiscard]] bool SFileGetArchiveIOHandle(ArchiveHandle handle, ArchiveFileHandle** out);
// The raw chunk size the archive was created with; 0 for opened archives and bad handles.
uint32_t SFileGetRawChunkSize(ArchiveHandle handle);
// Makes the disk layer close the archive's file and open it again by name (a replaced medium).
[[nodiscard]] bool SFileReopenArchiveFile(ArchiveHandle handle);

// ---------------------------------------------------------------------------------------------
// Open files

// The name the file was opened with: a disk file's path, an archived file's name; "" when it has
// none or the cell is empty. Valid while the file is open.
const char* SFileGetFileName(ArchiveFileHandle* cell);
// Copies that name, bounded and always terminated; true.
bool SFileCopyFileName(ArchiveFileHandle* cell, char* buffer, size_t size);

// ---------------------------------------------------------------------------------------------
// Archived files: lookup, open, read, create, write, remove, copy

// Open flags of archived files (SFileOpenFileEx, SFileCreateFile). The lookup reads its bits of the
// same word (kOpenLoose*, kOpenNoArchives, kOpenClosedArchives, kOpenBelow), the layers the rest.
constexpr uint32_t kOpenLooseWholeName = 0x1;   // lookup: a loose file with the whole name wins; create: replace
constexpr uint32_t kOpenLooseFileName = 0x2;    // lookup: a loose file with the last component wins; create: a disk file
constexpr uint32_t kOpenReadWrite = 0x4;        // read-write handlers on a writable archive; added to created files
constexpr uint32_t kOpenNoArchives = 0x8;       // lookup: only the loose-file check
constexpr uint32_t kOpenClosedArchives = 0x10;  // lookup: closed but still referenced archives too
constexpr uint32_t kOpenLock = 0x20;            // one mutex per handle (the lock layer)
constexpr uint32_t kOpenInPlace = 0x200;        // rewrite in place; on create the entry flag kFileCompress
constexpr uint32_t kOpenRaw = 0x400;            // the stored bytes as they are, unchecked
constexpr uint32_t kOpenStandaloneRepair = 0x800;  // damaged sectors are noted and reading goes on
constexpr uint32_t kOpenBelow = 0x1000;         // lookup: only the archives below the given one
constexpr uint32_t kOpenDeltaMetadata = 0x2000; // delta files: read the metadata block at open
// Archive flag: names may be removed from the archive's tables although it is not open for writing
// (a cache archive of the streaming storage).
constexpr uint32_t kArchiveWritableCache = 0x10000;

// SFileCreateFile: the bits that are the new handle's IO flags; the others (but the two loose
// bits) become the entry's flags.
constexpr uint32_t kCreateIOFlags = kOpenReadWrite | kOpenLock | kOpenRaw;

// Lookup results (SFileHasFile, SFileGetFileInfo).
constexpr uint32_t kLookupNotFound = 0;
constexpr uint32_t kLookupArchived = 1;     // a block entry that exists
constexpr uint32_t kLookupInDirectory = 2;  // a loose file inside a directory opened as an archive
constexpr uint32_t kLookupLoose = 3;        // a loose file through the base path
constexpr uint32_t kLookupDeleted = 4;      // a delete marker hides the name (GetFileBlockEntry only)

// SFileOpenFileEx and SFileRemoveFile.
constexpr uint32_t kFileResultFailed = 0;
constexpr uint32_t kFileResultArchived = 1;
constexpr uint32_t kFileResultLoose = 2;

// SFileSetFilePointer methods.
constexpr uint32_t kSeekBegin = 0;
constexpr uint32_t kSeekCurrent = 1;
constexpr uint32_t kSeekEnd = 2;

// Whether a name exists where the lookup flags look (a kLookup result); a delete marker answers 0.
// *found (optional) receives the archive handle in which it was found.
uint32_t SFileHasFile(ArchiveHandle handle, const char* name, uint32_t flags, ArchiveHandle* found);
// The same, with an MD5 filter (16 bytes; null or all zero = none), a block hint in and the block
// found out (all ones when none), and a required stored size (negative = any).
uint32_t SFileGetFileInfo(ArchiveHandle handle, const char* name, const uint8_t* md5, uint32_t flags,
                          ArchiveHandle* found, uint32_t* blockIndex, int64_t requiredSize);
// True only for an archived entry: *entry is its block entry and *archive (optional, for callers
// inside the library) keeps a reference to the archive it was found in.
[[nodiscard]] bool SFileGetFileEntry(ArchiveHandle handle, const char* name, const uint8_t* md5, uint32_t flags,
                                     ArchiveHandle* found, Corvanta::Varko::Archive** archive, FileEntry* entry);

// 0 failed (last error 2 not found or deleted, 1006 an entry that cannot be read, 104 no handle),
// 1 an archived file, 2 a loose disk file. *blockIndex (optional) is a hint in, the block out.
uint32_t SFileOpenFileEx(ArchiveHandle handle, const char* name, const uint8_t* md5, uint32_t flags,
                         ArchiveFileHandle** out, uint32_t* blockIndex, int64_t requiredSize);
uint32_t SFileOpenFile(ArchiveHandle handle, const char* name, uint32_t flags, ArchiveFileHandle** out);
// The whole file in a new buffer (free it with SFileFreeBuffer) of size + extraZeros bytes, the
// extra bytes zero; *size optional. No buffer on failure.
[[nodiscard]] bool SFileLoadWholeFile(ArchiveHandle handle, const char* name, void** buffer, uint64_t* size,
                                      uint32_t extraZeros, uint32_t flags);
// Reads at the file's position and moves it on. At or past the end: last error 38, and true with
// *count 0 when count is given, false without. A short read sets 38 and succeeds.
[[nodiscard]] bool SFileReadFile(ArchiveFileHandle* cell, void* buffer, uint32_t length, uint32_t* count);
// The new position's low 32 bits; a position before the start becomes 0.
uint32_t SFileSetFilePointer(ArchiveFileHandle* cell, int64_t distance, uint32_t method);
// Gives back the cell's reference and frees the cell (null accepted). False when this was the
// last reference and closing the file failed: a written file did not reach its archive.
[[nodiscard]] bool SFileCloseFile(ArchiveFileHandle* cell);
// Drops buffered unwritten data, then SFileCloseFile.
[[nodiscard]] bool SFileAbortFile(ArchiveFileHandle* cell);
uint64_t SFileGetFileSize(ArchiveFileHandle* cell);            // all ones on failure
uint64_t SFileGetFileCompressedSize(ArchiveFileHandle* cell);  // all ones without a handle
uint32_t SFileGetFileCRC32(ArchiveFileHandle* cell);
bool SFileIsFileCompressed(ArchiveFileHandle* cell);
ArchiveHandle SFileGetFileArchive(ArchiveFileHandle* cell);    // the owner archive's handle, 0
[[nodiscard]] bool SFileSetFileSize(ArchiveFileHandle* cell, uint64_t size);

// A new entry of `size` bytes in a writable archive (or a loose file with kOpenLooseFileName, or in
// a directory archive), written through the returned handle with SFileWriteFile. Names are stored
// with '\' separators; an existing name fails unless kOpenLooseWholeName replaces it. A create
// that fails leaves no entry and no reservation behind.
[[nodiscard]] bool SFileCreateFile(ArchiveHandle handle, const char* name, uint32_t size, uint32_t flags,
                                   ArchiveFileHandle** out);
[[nodiscard]] bool SFileWriteFile(ArchiveFileHandle* cell, const void* buffer, uint32_t length);
[[nodiscard]] bool SFileSetFileTime(ArchiveFileHandle* cell, uint64_t time);
// The entry of an open file (a compressor's describes what it encoded); false for an empty cell.
[[nodiscard]] bool SFileGetOpenFileEntry(ArchiveFileHandle* cell, FileEntry* out);
// Copies sizes, flags, time, CRC32 and MD5 of source into the file's entry and its archive's block.
void SFileSetFileEntry(ArchiveFileHandle* cell, const FileEntry* source);
// Settles the written file's space in its owner archive.
[[nodiscard]] bool SFileCommitFileSpace(ArchiveFileHandle* cell);
[[nodiscard]] bool SFileCreateDeleteMarker(ArchiveHandle handle, const char* name);
// Enciphers an entry's stored data in place as the reader deciphers it (the file key of the name's
// last component, adjusted by the entry's position against headerOffset under kFileFixKey): each
// sector k with key + k, then the sector offset table with key - 1; a single unit with the key. The
// library's writers store nothing enciphered; a writer that does writes the result raw
// (SFileCreateFile with kOpenRaw) and gives the entry its flags with SFileSetFileEntry. False, the
// data unchanged, for an entry without an encryption bit or without compression (which the reader
// takes as stored), a size other than its stored size, or offsets that do not lie inside the data.
[[nodiscard]] bool SFileEncipherStoredData(const char* name, const FileEntry* entry, uint64_t headerOffset,
                                           uint32_t sectorSize, uint8_t* stored, size_t size);
// 0 failed (last error 87, 2 or 104), 1 removed from an archive, 2 deleted a loose file.
uint32_t SFileRemoveFile(ArchiveHandle handle, const char* name, uint32_t flags);
// A writer of `size` bytes through the archive's writer layers whose entry is not put into the
// archive's tables.
[[nodiscard]] bool SFileOpenVarkoCompressor(ArchiveHandle handle, uint32_t size, uint32_t flags,
                                            ArchiveFileHandle** out);
// Copies the file into the target archive under the name: its stored bytes when that is allowed
// and works (SFileCanCopyFileFast), else its content from startOffset on through the target's own
// layers. A failed copy leaves no entry of that name.
[[nodiscard]] bool SFileCopyFile(ArchiveFileHandle* source, ArchiveHandle target, const char* name, uint32_t flags,
                                 uint64_t startOffset);
bool SFileCanCopyFileFast(ArchiveFileHandle* source, ArchiveHandle target, uint32_t flags, uint64_t startOffset);

// Repairs of an open file. SFileRepair has the streaming storage fetch the file's stored data and
// its raw-chunk digests again (false when the archive's file is not streamed). SFileCachePurge
// removes the name from the archive that holds it when that is a cache archive
// (kArchiveWritableCache), and from no other archive. Both log in "Logs/repair-on-demand.log".
[[nodiscard]] bool SFileRepair(ArchiveFileHandle* cell);
[[nodiscard]] bool SFileCachePurge(ArchiveFileHandle* cell);

// ---------------------------------------------------------------------------------------------
// Enumerators

constexpr uint32_t kEnumRecurse = 0x1;
constexpr uint32_t kEnumFiles = 0x2;
constexpr uint32_t kEnumFolders = 0x4;
constexpr uint32_t kEnumDeleteMarkers = 0x8;
constexpr uint32_t kEnumBlockOrder = 0x10;

constexpr uint32_t kEnumDone = 0;
constexpr uint32_t kEnumDoneIncomplete = 1;  // the archive's listfile does not name every entry
constexpr uint32_t kEnumFile = 2;
constexpr uint32_t kEnumFolder = 3;
constexpr uint32_t kEnumDeleteMarker = 4;
constexpr uint32_t kEnumNameTooLong = 6;     // the buffer holds the name cut short; the enumeration is over

// Names below the mask (a folder with '\' or '/' separators; null = all) of an archive, a view or a
// directory archive. One enumerator is used by one thread; it keeps its archive alive.
[[nodiscard]] bool SFileOpenArchiveEnumerator(ArchiveHandle handle, const char* mask, uint32_t flags,
                                              Corvanta::Varko::Enumerator** out);
// The next name, relative to the mask, into the buffer; one of the kEnum results.
uint32_t SFileEnumeratorNext(Corvanta::Varko::Enumerator* enumerator, char* buffer, size_t size);
// Null is accepted; true.
bool SFileCloseEnumerator(Corvanta::Varko::Enumerator* enumerator);

// ---------------------------------------------------------------------------------------------
// Strong signatures
//
// A signed archive is followed, at its 64-bit archive size (counted from its header), by the block
// kSignatureBlockTag + s, where s is modulus-length bytes, a little-endian number. The signature is
// valid when s^e mod n, written as modulus-length little-endian bytes, is the expected block: the
// SHA-1 digest of the archive's bytes from its header to its end followed by the extra text, then
// kSignaturePadding up to the last byte, which is kSignaturePaddingLast. A signer writes
// s = block^d mod n with the private exponent d. Bytes in front of the header (user data) and
// after the block are not covered.

constexpr uint32_t kAuthenticateNotChecked = 0;     // no archive file, unwritten changes, or the block unreadable
constexpr uint32_t kAuthenticateFailed = 1;         // a bad signature, no signature, or an unusable key
constexpr uint32_t kAuthenticateAuthenticated = 5;
constexpr char kSignatureBlockTag[4] = {'N', 'G', 'I', 'S'};
constexpr uint8_t kSignaturePadding = 0xBB;
constexpr uint8_t kSignaturePaddingLast = 0x0B;
// Usable keys: an odd modulus of 64 to 2048 significant bytes (given in at most 2048 bytes) and an
// exponent of at least 2 that is not longer than the modulus.
constexpr uint32_t kSignatureMinModulusBytes = 64;
constexpr uint32_t kSignatureMaxModulusBytes = 2048;

// Checks the archive's strong signature with the given public key (little-endian bytes), or with
// the built-in key (Corvanta::Varko::SetArchiveVerificationKey) when neither a modulus nor an
// exponent is given (null or length 0); a half-given key is used as given and fails. extraText
// (null = none) is signed after the archive's bytes, without its terminator. *result (optional)
// receives a kAuthenticate value. True only when authenticated. A bad or missing signature: last
// error 1244 and "SFileAuthenticateArchiveEx - SFILE_ERROR_NOT_AUTHENTICATED"; an unusable key:
// result 1, last error 87 and a record naming the fault; no archive, a directory archive, one with
// unwritten changes or an unreadable signature block: result 0 and no code. The archive's lock
// (its root's, for a view) is held for the whole check.
[[nodiscard]] bool SFileAuthenticateArchiveEx(ArchiveHandle handle, uint32_t* result, const uint8_t* modulus,
                                              uint32_t modulusLength, const uint8_t* exponent,
                                              uint32_t exponentLength, const char* extraText);

namespace Corvanta::Varko {
// The built-in key of SFileAuthenticateArchiveEx, a setting of the process. The default is the
// product's 2048-bit public key with the exponent 65537. An unusable key is refused (false, last
// error 87, a record) and the key in force stays. Any thread may call these.
[[nodiscard]] bool SetArchiveVerificationKey(const uint8_t* modulus, uint32_t modulusLength, const uint8_t* exponent,
                                             uint32_t exponentLength);
void ResetArchiveVerificationKey();

namespace WriteCache {
// The name of the backup kept beside an archive file while its changes are written back:
// "<archive file name>.writeCacheBackup" (null reads as "").
void BackupFileName(std::string* out, const char* archiveFileName);
}  // namespace WriteCache
}  // namespace Corvanta::Varko
