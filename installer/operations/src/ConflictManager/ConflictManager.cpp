// The instance, the key order and the state tables.
#include "Corvanta/Installer/Operations/ConflictManager.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ConflictManager/Commit/CommitInternal.h"
#include "ConflictManager/Commit/CommitPlan.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

using State = ConflictManager::ObjectState;
using Type = ConflictManager::ObjectType;

bool ConflictManager::KeyLess::operator()(const std::string& a, const std::string& b) const {
  // The order of String::LessNoCase, found faster: keys share long folders, and bytes equal as
  // they stand fold equal, so the common prefix is skipped eight bytes at a time before folding.
  const size_t n = std::min(a.size(), b.size());
  // "C:\Data\one" and "C:\Data\TWO" share their first 8 bytes; folding starts at 'o' against 't',
  // and the first key is less.
  size_t i = 0;
  while (i + 8 <= n && std::memcmp(a.data() + i, b.data() + i, 8) == 0) i += 8;
  for (; i < n; ++i) {
    // Unsigned, so that bytes above 0x7F sort after ASCII even where char is signed.
    const unsigned char ca = (unsigned char)String::FoldLower(a[i]);
    const unsigned char cb = (unsigned char)String::FoldLower(b[i]);
    if (ca != cb) return ca < cb;
  }
  // A key sorts before its own extensions. Keys that differ only in case are less in neither
  // direction, so the map holds them as one.
  return a.size() < b.size();
}

ConflictManager& ConflictManager::Get() {
  static ConflictManager manager;
  return manager;
}

namespace {

// What one pass does to an object: its type before and after, and the state the next pass starts
// from. A ReplacedFile in pass 1 is carried into pass 2 as an ExistingFile.
struct StateRow {
  Type before;
  Type after;
  State next;
};

// Indexed by the state's number.
constexpr StateRow kStates[] = {
    {Type::None, Type::None, State::Absent},              // Absent
    {Type::File, Type::None, State::Absent},              // DeletedFile
    {Type::None, Type::File, State::ExistingFile},        // NewFile
    {Type::File, Type::File, State::ExistingFile},        // ReplacedFile
    {Type::File, Type::Folder, State::ExistingFolder},    // FolderOverFile
    {Type::File, Type::File, State::ExistingFile},        // ExistingFile
    {Type::Folder, Type::None, State::Absent},            // DeletedFolder
    {Type::None, Type::Folder, State::ExistingFolder},    // NewFolder
    {Type::Folder, Type::File, State::ExistingFile},      // FileOverFolder
    {Type::Folder, Type::Folder, State::ExistingFolder},  // ExistingFolder
};

// Null for a number outside the table; the callers then answer None or Absent.
const StateRow* Row(State state) {
  auto index = static_cast<uint32_t>(state);
  return index < std::size(kStates) ? &kStates[index] : nullptr;
}

}  // namespace

Type ConflictManager::TypeBefore(State state) {
  const StateRow* row = Row(state);
  return row ? row->before : Type::None;
}

Type ConflictManager::TypeAfter(State state) {
  const StateRow* row = Row(state);
  return row ? row->after : Type::None;
}

State ConflictManager::CarriedState(State state) {
  const StateRow* row = Row(state);
  return row ? row->next : State::Absent;
}

// Listed by hand because the types cannot tell: ReplacedFile and ExistingFile are both a file
// before and after, yet only the first needs a new object.
bool ConflictManager::MakesObject(State state) {
  switch (state) {
    case State::NewFile:
    case State::ReplacedFile:
    case State::FileOverFolder:
    case State::NewFolder:
    case State::FolderOverFile:
      return true;
    default:
      return false;
  }
}

void ConflictManager::Reset() {
  Lock::ScopedLock lock(mutex_);
  temporaryNames_.clear();
  caseDuplicates_.clear();
  links_.clear();
  objects_.clear();
  creationRecord_.clear();
  committedJournal_.clear();
  oldObjectsLeft_ = false;
  undoLeftJournal_ = false;
  adopted_.clear();
  claimed_.clear();
  // Keyed by addresses of records in objects_, so both must be emptied together; a stale key could
  // match a new record at the same address.
  madeFiles_.clear();
  withdrawals_.clear();
  // A new install starts before its point of no return.
  Commit::SetCommitted(false);
  Commit::Uncommitted().clear();
}

// Entry 0 belongs to pass 0, so a longest record of 3 entries gives pass 2. Without objects the
// answer is 0 as well.
uint32_t ConflictManager::GetLastPass() {
  Lock::ScopedLock lock(mutex_);
  size_t entries = 0;
  for (const MapEntry& entry : objects_) entries = std::max(entries, entry.second.passes.size());
  return entries ? uint32_t(entries - 1) : 0;
}

// Answers from what FindOrCreateObject noted at the first touch; the disk is not asked again.
bool ConflictManager::IsLink(const std::string& key) {
  Lock::ScopedLock lock(mutex_);
  return links_.count(key) != 0;
}

// The folders above go along: if one stayed optional, CreateObjects would turn its failure into a
// warning, although a required object has to go inside.
void ConflictManager::ClearOptional(Object& object) {
  for (Object* record = &object; record; record = record->parent) record->optional = false;
}

}  // namespace Corvanta::Installer
