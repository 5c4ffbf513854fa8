// Enumerators: the names of an archive (from its listfile names, in listfile or block order) or the
// files below a directory opened as an archive, one at a time, limited to a folder (the mask).
//
// Made only by SFileOpenArchiveEnumerator and destroyed by SFileCloseEnumerator. An enumerator
// holds one reference to its archive and, for the archive kinds, keeps its listfile names acquired.
// One thread uses one enumerator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko {

struct Archive;

class Enumerator {
 public:
  // Takes over the caller's reference to the archive.
  Enumerator(Archive* archive, uint32_t flags, const char* mask);
  virtual ~Enumerator();
  Enumerator(const Enumerator&) = delete;
  Enumerator& operator=(const Enumerator&) = delete;

  virtual bool Start() = 0;
  // A kEnum result; the name relative to the mask goes into the buffer.
  virtual uint32_t Next(char* buffer, size_t size) = 0;
  virtual bool Reset(const char* text);
  virtual void SetMask(const char* text);

  const std::string& Mask() const { return mask_; }

 protected:
  // Copies the part after the mask; false (the buffer holding it cut short) when it does not fit.
  bool CopyRelative(const char* name, char* buffer, size_t size) const;

  Archive* archive_;
  uint32_t flags_;
  std::string mask_;  // '\\' separators, ending with '\\' unless empty
};

class OnDiskEnumerator final : public Enumerator {
 public:
  using Enumerator::Enumerator;
  bool Start() override;
  uint32_t Next(char* buffer, size_t size) override;

 private:
  // Queues the entries of a directory; true when it queued folders.
  bool Walk(const std::string& directory);
  std::deque<std::string> files_;
  std::deque<std::string> folders_;
};

class VRKEnumerator : public Enumerator {
 public:
  using Enumerator::Enumerator;
  ~VRKEnumerator() override;
  bool Start() override;
  uint32_t Next(char* buffer, size_t size) override;
  bool Reset(const char* text) override;

 protected:
  // The name and block at a position of the walk; false past its end.
  virtual bool At(size_t position, const char** name, uint32_t* blockIndex) const;
  virtual size_t Count() const;
  virtual uint32_t LookupFlags() const { return kOpenClosedArchives; }
  // The next folder of the name (a whole prefix of it) not reported yet; empty when none.
  std::string NewFolder(const char* name);
  // Copies the part after the mask and moves on, or ends the walk when it does not fit.
  uint32_t Report(const char* name, char* buffer, size_t size, uint32_t result, bool advance);
  void SeedFolders(const std::string& text);

  bool acquired_ = false;
  uint8_t namesComplete_ = 0;
  size_t position_ = 0;
  std::unordered_set<std::string> reportedFolders_;
};

class VRKEnumeratorBlockOrder final : public VRKEnumerator {
 public:
  using VRKEnumerator::VRKEnumerator;
  bool Start() override;

 private:
  bool At(size_t position, const char** name, uint32_t* blockIndex) const override;
  size_t Count() const override { return names_.size(); }
  uint32_t LookupFlags() const override { return 0; }

  std::vector<std::pair<uint32_t, const char*>> names_;  // block index, name; by block
};

}  // namespace Corvanta::Varko
