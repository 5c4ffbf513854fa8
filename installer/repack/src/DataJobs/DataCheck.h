// The check of the data a job reads out of an archive against the sums the archive records for
// the file (its entry's CRC-32 and MD5): damaged source data are never installed as good. The
// sums are taken as the data pass, once, in file order; nothing is read for them alone.
//
// A check belongs to one job; the helpers work on the handles of that job.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/State/Jobs.h"

namespace Corvanta::Installer {

class DataCheck {
 public:
  // The sums the handle's entry records; a CRC-32 of 0 and an all-zero MD5 record nothing, and
  // neither does a null handle, a file on disk or a delta entry. A decoder detached from its
  // archive keeps them.
  explicit DataCheck(ArchiveFileHandle* handle);

  bool IsRecorded() const { return crc_ || md5_; }
  // The next bytes of the file.
  void Feed(const void* bytes, size_t length);
  // From the first byte again, for data read once more.
  void Restart();
  // Every recorded sum is that of the bytes fed. A mismatch sets the thread's last error to the
  // archive's code for a file that fails its verification.
  [[nodiscard]] bool Matches();
  // Restart, Feed and Matches over one block that holds the whole file.
  [[nodiscard]] bool MatchesWhole(const void* bytes, size_t length);

 private:
  bool crc_ = false;
  bool md5_ = false;
  uint32_t recordedCrc_ = 0;
  uint8_t recordedMd5_[16] = {};
  uint32_t crc32_ = 0;
  Crypto::Md5Context md5Context_;
};

// The entry's stored bytes are its data: nothing compresses, enciphers or patches them.
bool StoredBytesAreData(ArchiveFileHandle* handle);

// The ERROR of data that fail their archive's sums: the file is damaged; it names the file, its
// archive and the disk that holds it. archivePath may be "" (the archive is not known).
InstallerStatus DamagedDataError(const std::string& fileName, const std::string& archivePath, const char* operation);

// The file's stored bytes read again from its start, for a check that failed; false when the read
// fails (the thread's last error says why).
[[nodiscard]] bool ReadStoredBytesAgain(ArchiveFileHandle* raw, Lock::RefPtr<ManagedBuffer>* stored);

// Makes the stored bytes the source of a detached, decoding handle, in place of its archive's.
[[nodiscard]] bool AttachStoredBytes(ArchiveFileHandle* decoder, ManagedBuffer* stored);
// A decoder of stored bytes held in memory: the file opened again, decoding and detached, with the
// bytes attached. Null when it cannot be opened.
Lock::RefPtr<HSFileJobData> OpenDecoder(const std::string& name, const uint8_t* md5, ArchiveHandle archive,
                                        ManagedBuffer* stored);
// Reads a decoder from its start to its end: into a buffer of the file's size (out), or, with out
// null, through a bounded scratch buffer. Every byte goes through the check. False when a read or
// the decoding fails.
[[nodiscard]] bool Decode(ArchiveFileHandle* decoder, DataCheck& check, Lock::RefPtr<ManagedBuffer>* out);

}  // namespace Corvanta::Installer
