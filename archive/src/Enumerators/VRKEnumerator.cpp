// The names of an archive from its listfile names, in listfile order or in block order.
#include <algorithm>
#include <cstring>

#include "Archive/Archive.h"
#include "Corvanta/String.h"
#include "Enumerators/Enumerator.h"
#include "Listfile/ListfileNames.h"
#include "Lookup/Lookup.h"

namespace Corvanta::Varko {

// Walks the acquired names by position, passes over those outside the mask and looks a name up
// before it is reported as a file or a delete marker. Folders have no entries of their own: they
// are worked out from the names' prefixes and remembered in a set, so that none is reported twice
// in a walk. Start must come before Next; it acquires the names under the archive's lock, and the
// destructor releases them under the same lock.
VRKEnumerator::~VRKEnumerator() {
  if (!acquired_) return;
  Lock::ScopedLock hold(archive_->lock);
  ReleaseListfileNames(archive_);
}

void VRKEnumerator::SeedFolders(const std::string& text) {
  reportedFolders_.clear();
  reportedFolders_.insert(text.empty() ? text : text.substr(0, text.size() - 1));
}

bool VRKEnumerator::Start() {
  {
    Lock::ScopedLock hold(archive_->lock);
    namesComplete_ = AcquireListfileNames(archive_);
    // Set even when the names are incomplete and the start fails, so that the destructor still
    // releases them.
    acquired_ = true;
  }
  SeedFolders(mask_);
  position_ = 0;
  return namesComplete_;
}

// Only the position and the reported folders start over; the mask that Next filters by stays. The
// text has to end with a separator, as its last character is cut off.
bool VRKEnumerator::Reset(const char* text) {
  position_ = 0;
  SeedFolders(text ? text : "");
  return true;
}

bool VRKEnumerator::At(size_t position, const char** name, uint32_t* blockIndex) const {
  if (position >= archive_->nameList.size()) return false;
  *name = archive_->nameList[position].name;
  *blockIndex = archive_->nameList[position].blockIndex;
  return true;
}

size_t VRKEnumerator::Count() const { return archive_->nameList.size(); }

// Climbs from the longest prefix to the first known one and reports the folder just below it, so
// parents come first. With a known, a\b\c\x.txt gives a\b, on the next call a\b\c, and then
// nothing.
std::string VRKEnumerator::NewFolder(const char* name) {
  std::string deeper;
  for (size_t end = std::strlen(name); end > 0;) {
    const char* separator = nullptr;
    for (size_t i = end; i-- > 0;)
      if (name[i] == '\\') {
        separator = name + i;
        break;
      }
    if (!separator || separator == name) return "";  // the candidates ran out
    std::string candidate(name, size_t(separator - name));
    if (reportedFolders_.count(candidate)) {
      if (!deeper.empty()) reportedFolders_.insert(deeper);
      return deeper;
    }
    deeper = std::move(candidate);
    end = size_t(separator - name);
  }
  return "";
}

uint32_t VRKEnumerator::Report(const char* name, char* buffer, size_t size, uint32_t result, bool advance) {
  if (!CopyRelative(name, buffer, size)) {
    position_ = Count();
    return kEnumNameTooLong;
  }
  if (advance) ++position_;
  return result;
}

uint32_t VRKEnumerator::Next(char* buffer, size_t size) {
  const char* name;
  uint32_t block;
  for (; At(position_, &name, &block); ++position_) {
    if (block == ~0u || !name) continue;  // the special files
    if (!mask_.empty() && !String::PrefixEqualNoCase(name, mask_.c_str(), mask_.size())) continue;
    if (flags_ & kEnumFolders) {
      const std::string folder = NewFolder(name);
      if (!folder.empty()) {
        // Without recursion only the mask folder's own folders are named; deeper ones end the name.
        if (!(flags_ & kEnumRecurse) && std::strchr(folder.c_str() + mask_.size(), '\\')) continue;
        // The position stays on this name, so that the next call finds its deeper folders and at
        // last the file itself.
        return Report(folder.c_str(), buffer, size, kEnumFolder, false);
      }
    }
    if (!(flags_ & (kEnumFiles | kEnumDeleteMarkers))) continue;
    if (!(flags_ & kEnumRecurse) && std::strchr(name + mask_.size(), '\\')) continue;
    const uint32_t found =
        GetFileBlockEntry(archive_->handle, name, nullptr, LookupFlags(), nullptr, nullptr, nullptr, nullptr, -1);
    if (found == kLookupDeleted) {
      if (flags_ & kEnumDeleteMarkers) return Report(name, buffer, size, kEnumDeleteMarker, true);
      continue;
    }
    if (flags_ & kEnumFiles) return Report(name, buffer, size, kEnumFile, true);
  }
  return namesComplete_ ? kEnumDone : kEnumDoneIncomplete;
}

// Unlike the base, this starts with incomplete names too; Next then ends with kEnumDoneIncomplete.
// The sorted list holds pointers to the names, so they must stay acquired as long as it is used.
bool VRKEnumeratorBlockOrder::Start() {
  Lock::ScopedLock hold(archive_->lock);
  namesComplete_ = AcquireListfileNames(archive_);
  acquired_ = true;
  for (const ListfileName& element : archive_->nameList)
    if (element.blockIndex != ~0u && element.name) names_.emplace_back(element.blockIndex, element.name);
  std::stable_sort(names_.begin(), names_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  SeedFolders(mask_);
  position_ = 0;
  return true;
}

bool VRKEnumeratorBlockOrder::At(size_t position, const char** name, uint32_t* blockIndex) const {
  if (position >= names_.size()) return false;
  *blockIndex = names_[position].first;
  *name = names_[position].second;
  return true;
}

}  // namespace Corvanta::Varko
