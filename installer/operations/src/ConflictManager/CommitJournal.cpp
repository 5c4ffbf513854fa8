// The journal file: a header line, one line per step with length-prefixed paths (a name may hold
// any byte but NUL), and an end line with the number of steps, so that a journal cut short by a
// crash is told from a complete one.
#include "Corvanta/Installer/CommitJournal.h"

#include <cstdio>
#include <cstdlib>

#include "ConflictManager/CommitInternal.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Strings.h"

namespace Corvanta::Installer {
namespace {

// Saves the steps of a commit to a file beside or above the install folder and reads them back
// with a verdict on how whole they are. Encode and Parser are two halves of one format, so a
// change to one needs the same change in the other. Write succeeds once the text, the close and
// the folder entry have gone through; Read fills the caller's list and tells a missing, cut,
// complete or unusable journal apart. PathFor picks the nearest of CandidatesFor's places whose
// folder exists.
constexpr char kHeader[] = "CorvantaCommitJournal 1\n";
constexpr char kSuffix[] = ".CommitJournal";
constexpr uint32_t kChunk = 1 << 20;

void AppendPath(std::string* out, const std::string& path) {
  *out += ' ';
  *out += std::to_string(path.size());
  *out += ':';
  *out += path;
}

std::string Encode(const std::vector<CommitStep>& steps) {
  std::string text = kHeader;
  for (const CommitStep& step : steps) {
    text += char(step.kind);
    text += step.folder ? 'd' : 'f';
    text += step.ours ? 't' : 'o';
    text += ' ' + std::to_string(step.device) + ' ' + std::to_string(step.inode);
    AppendPath(&text, PathToPosix(step.from));
    // Only a delete that is not ours has no second path: for a file "/a/b" with device 5 and inode
    // 12 the line is the kind letter, then "fo 5 12 4:/a/b". Parser::Step applies the same test.
    if (step.kind != CommitStep::kDelete || step.ours) AppendPath(&text, PathToPosix(step.to));
    text += '\n';
  }
  text += "End " + std::to_string(steps.size()) + "\n";
  return text;
}

// A cursor over the text that never passes its end. It keeps a reference, so the text must outlive
// it.
class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}
  bool AtEnd() const { return at_ >= text_.size(); }
  // A mismatch leaves the cursor where it was, which lets Read try the end line first and a step
  // after it.
  bool Literal(const char* literal) {
    size_t length = std::char_traits<char>::length(literal);
    if (text_.compare(at_, length, literal) != 0) return false;
    at_ += length;
    return true;
  }
  bool Char(char* c) {
    if (AtEnd()) return false;
    *c = text_[at_++];
    return true;
  }
  template <typename T>
  bool Number(T* value) {
    size_t begin = at_;
    *value = 0;
    while (!AtEnd() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - begin < 19) *value = *value * 10 + T(text_[at_++] - '0');
    return at_ > begin;
  }
  bool Path(std::string* path) {
    size_t length;
    // Comparing with what is left, instead of adding the length to the cursor, cannot overflow on
    // a huge length.
    if (!Literal(" ") || !Number(&length) || !Literal(":") || text_.size() - at_ < length) return false;
    *path = text_.substr(at_, length);
    at_ += length;
    return true;
  }
  bool Step(CommitStep* step) {
    char kind, type, owner;
    if (!Char(&kind) || !Char(&type) || !Char(&owner)) return false;
    if (kind != CommitStep::kAside && kind != CommitStep::kPlace && kind != CommitStep::kDelete) return false;
    if ((type != 'd' && type != 'f') || (owner != 't' && owner != 'o')) return false;
    step->kind = CommitStep::Kind(kind);
    step->folder = type == 'd';
    step->ours = owner == 't';
    if (!Literal(" ") || !Number(&step->device) || !Literal(" ") || !Number(&step->inode)) return false;
    if (!Path(&step->from) || step->from.empty()) return false;
    if ((kind != CommitStep::kDelete || step->ours) && (!Path(&step->to) || step->to.empty())) return false;
    return Literal("\n");
  }

 private:
  const std::string& text_;
  size_t at_ = 0;
};

bool ReadAll(const std::string& path, std::string* text) {
  File::Handle* handle = nullptr;
  if (!File::Open(path.c_str(), File::kModeReadExisting, &handle)) return false;
  std::string chunk(kChunk, '\0');
  bool ok = true;
  for (;;) {
    uint32_t count = kChunk;
    if (!File::Read(handle, chunk.data(), &count)) {
      ok = false;
      break;
    }
    text->append(chunk.data(), count);
    // A short read means the end. A file of exactly kChunk bytes takes a second read, which brings
    // 0.
    if (count < kChunk) break;
  }
  // Read only: a failed close loses nothing.
  (void)File::Close(handle);
  return ok;
}

// "/opt/App/" gives the name "App" and the parent "/opt"; for "/App" the parent is empty, which
// stands for the root.
std::string InstallFolderName(const std::string& installFolder, std::string* parent) {
  std::string folder = PathToPosix(PathTrimTrailingSeparators(installFolder));
  size_t separator = folder.find_last_of('/');
  *parent = separator == std::string::npos ? std::string() : folder.substr(0, separator);
  return separator == std::string::npos ? folder : folder.substr(separator + 1);
}

}  // namespace

// Nearest place first: for "/opt/App" the list starts with "/opt/.App.CommitJournal" and ends with
// "/.App.CommitJournal". An install folder without a name gives an empty list.
std::vector<std::string> CommitJournal::CandidatesFor(const std::string& installFolder) {
  std::vector<std::string> candidates;
  std::string parent;
  std::string name = InstallFolderName(installFolder, &parent);
  if (name.empty()) return candidates;
  std::string file = "/." + name + kSuffix;
  for (std::string folder = parent;; folder = Commit::ParentOf(folder)) {
    candidates.push_back(folder + file);
    if (folder.empty()) break;
  }
  return candidates;
}

// The answer depends on which folders exist at the moment of the call, so a later call may name a
// nearer place. Empty when no candidate's folder is there.
std::string CommitJournal::PathFor(const std::string& installFolder) {
  for (const std::string& candidate : CandidatesFor(installFolder)) {
    std::string folder = Commit::ParentOf(candidate);
    if (Commit::TypeNoFollow(folder.empty() ? "/" : folder) == File::kTypeDirectory) return candidate;
  }
  return std::string();
}

bool CommitJournal::Write(const std::string& path, const std::vector<CommitStep>& steps) {
  std::string text = Encode(steps);
  File::Handle* handle = nullptr;
  // Fails if something already stands at the path, and returns without deleting it, since this
  // call did not make it.
  if (!File::Open(path.c_str(), File::kModeCreateNewWrite | File::kModeOwnerOnly, &handle)) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    uint32_t count = uint32_t(std::min<size_t>(text.size() - done, kChunk));
    // A write may take fewer bytes than asked, so the loop goes on from there; one that takes none
    // counts as a failure, or the loop would never end.
    ok = File::Write(handle, text.data() + done, &count) && count != 0;
    done += count;
  }
  ok = ok && File::Flush(handle);
  // A failed close can mean the journal never reached the disk.
  ok = File::Close(handle) && ok;
  // The file's name is an entry of its folder, which flushing the file alone need not bring to
  // disk.
  std::string folder = Commit::ParentOf(path);
  ok = ok && Commit::FlushFolders({folder.empty() ? "/" : folder});
  if (!ok) (void)File::Delete(path.c_str());  // the failure is reported; what is left goes if it can
  return ok;
}

CommitJournal::ReadResult CommitJournal::Read(const std::string& path, std::vector<CommitStep>* steps) {
  steps->clear();
  if (!Commit::Exists(path)) return ReadResult::kMissing;
  std::string text;
  if (!ReadAll(path, &text)) return ReadResult::kFailed;
  Parser parser(text);
  if (!parser.Literal(kHeader)) {
    // A crash while the header was written leaves a prefix of it: nothing was moved yet.
    if (std::string(kHeader).compare(0, text.size(), text) == 0) return ReadResult::kIncomplete;
    Error::Fail(Error::kBadArgument, Error::kCategoryFile, "ConflictManager - %s is no commit journal", path.c_str());
    return ReadResult::kFailed;
  }
  for (;;) {
    size_t count;
    if (parser.Literal("End ")) {
      // The end of the text is tested before the count: with 12 steps, a cut after "End 1" would
      // otherwise look like a wrong count and be reported as damage.
      bool number = parser.Number(&count);
      if (parser.AtEnd()) return ReadResult::kIncomplete;  // cut inside the end line
      if (number && parser.Literal("\n") && parser.AtEnd() && count == steps->size()) return ReadResult::kComplete;
      // An end line that does not match what precedes it is damage, not a cut.
      Error::Fail(Error::kBadArgument, Error::kCategoryFile, "ConflictManager - the commit journal %s is damaged",
                  path.c_str());
      return ReadResult::kFailed;
    }
    CommitStep step;
    // *steps then holds the steps read before this one, so the list may be used as whole only on
    // kComplete.
    if (!parser.Step(&step)) return ReadResult::kIncomplete;
    steps->push_back(std::move(step));
  }
}

// False can also mean that the file is gone but the flush of its folder failed, so that a crash
// might bring it back.
bool CommitJournal::Remove(const std::string& path) {
  if (!File::Delete(path.c_str())) return false;
  std::string folder = Commit::ParentOf(path);
  return Commit::FlushFolders({folder.empty() ? "/" : folder});
}

}  // namespace Corvanta::Installer
