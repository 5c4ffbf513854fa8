// The journal file: a header line, one line per step with length-prefixed paths (a name may hold
// any byte but NUL), and an end line with the number of steps, so that a journal cut short by a
// crash is told from a complete one; then, appended as the commit goes on, the marks "Committed"
// and "Ended", each a line of its own.
#include "Corvanta/Installer/Operations/CommitJournal.h"

#include <cstdio>
#include <cstdlib>

#include "ConflictManager/Commit/CommitInternal.h"
#include "ConflictManager/Commit/RecordText.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {
namespace {

constexpr char kHeader[] = "CorvantaCommitJournal 1\n";
constexpr char kSuffix[] = ".CommitJournal";
constexpr char kCommitted[] = "Committed\n";
constexpr char kEnded[] = "Ended\n";

std::string Encode(const std::vector<CommitStep>& steps) {
  std::string text = kHeader;
  for (const CommitStep& step : steps) {
    text += char(step.kind);
    text += step.folder ? 'd' : 'f';
    text += step.ours ? 't' : 'o';
    text += ' ' + std::to_string(step.device) + ' ' + std::to_string(step.inode);
    Commit::AppendPath(&text, PathToPosix(step.from));
    if (step.kind != CommitStep::kDelete || step.ours) Commit::AppendPath(&text, PathToPosix(step.to));
    text += '\n';
  }
  text += "End " + std::to_string(steps.size()) + "\n";
  return text;
}

// One step line.
bool ParseStep(Commit::TextParser& parser, CommitStep* step) {
  char kind, type, owner;
  if (!parser.Char(&kind) || !parser.Char(&type) || !parser.Char(&owner)) return false;
  if (kind != CommitStep::kAside && kind != CommitStep::kPlace && kind != CommitStep::kDelete) return false;
  if ((type != 'd' && type != 'f') || (owner != 't' && owner != 'o')) return false;
  step->kind = CommitStep::Kind(kind);
  step->folder = type == 'd';
  step->ours = owner == 't';
  if (!parser.Literal(" ") || !parser.Number(&step->device) || !parser.Literal(" ") || !parser.Number(&step->inode))
    return false;
  if (!parser.Path(&step->from) || step->from.empty()) return false;
  if ((kind != CommitStep::kDelete || step->ours) && (!parser.Path(&step->to) || step->to.empty())) return false;
  return parser.Literal("\n");
}

// The text is a beginning of the line, as a crash while it was appended leaves it.
bool IsCutFrom(const std::string& text, const char* line) { return std::string(line).compare(0, text.size(), text) == 0; }

// The marks after the end line; false for text that is no mark.
bool ParseMarks(const std::string& rest, CommitJournal::Progress* progress) {
  const std::string committed = kCommitted, ended = kEnded;
  if (rest.compare(0, committed.size(), committed) != 0) return IsCutFrom(rest, kCommitted);
  progress->committed = true;
  const std::string after = rest.substr(committed.size());
  if (after.compare(0, ended.size(), ended) != 0) return IsCutFrom(after, kEnded);
  progress->ended = true;
  return after.size() == ended.size();
}

bool AppendMark(const std::string& path, const char* mark) {
  File::Handle* handle = nullptr;
  if (!File::Open(path.c_str(), File::kModeWrite | File::kModeExisting | File::kModeAppend, &handle)) return false;
  bool ok = Commit::WriteText(handle, mark) && File::Flush(handle);
  // A failed close can mean the mark never reached the disk.
  return File::Close(handle) && ok;
}

}  // namespace

std::vector<std::string> CommitJournal::CandidatesFor(const std::string& installFolder) {
  return Commit::HiddenFileCandidates(installFolder, kSuffix);
}

std::string CommitJournal::PathFor(const std::string& installFolder) {
  return Commit::HiddenFilePath(installFolder, kSuffix);
}

bool CommitJournal::Write(const std::string& path, const std::vector<CommitStep>& steps) {
  std::string text = Encode(steps);
  File::Handle* handle = nullptr;
  if (!File::Open(path.c_str(), File::kModeCreateNewWrite | File::kModeOwnerOnly, &handle)) return false;
  bool ok = Commit::WriteText(handle, text) && File::Flush(handle);
  // A failed close can mean the journal never reached the disk.
  ok = File::Close(handle) && ok;
  std::string folder = Commit::ParentOf(path);
  ok = ok && Commit::FlushFolders({folder.empty() ? "/" : folder});
  if (!ok) (void)File::Delete(path.c_str());  // the failure is reported; what is left goes if it can
  return ok;
}

CommitJournal::ReadResult CommitJournal::Read(const std::string& path, std::vector<CommitStep>* steps,
                                              Progress* progress) {
  steps->clear();
  Progress marks;
  if (progress) *progress = marks;
  if (!Commit::Exists(path)) return ReadResult::kMissing;
  std::string text;
  if (!Commit::ReadText(path, &text)) return ReadResult::kFailed;
  Commit::TextParser parser(text);
  if (!parser.Literal(kHeader)) {
    // A crash while the header was written leaves a prefix of it: nothing was moved yet.
    if (std::string(kHeader).compare(0, text.size(), text) == 0) return ReadResult::kIncomplete;
    Error::Fail(Error::kBadArgument, Error::kCategoryFile, "ConflictManager - %s is no commit journal", path.c_str());
    return ReadResult::kFailed;
  }
  for (;;) {
    size_t count;
    if (parser.Literal("End ")) {
      bool number = parser.Number(&count);
      if (parser.AtEnd()) return ReadResult::kIncomplete;  // cut inside the end line
      if (number && parser.Literal("\n") && count == steps->size()) {
        if (ParseMarks(text.substr(text.size() - parser.Remaining()), &marks)) {
          if (progress) *progress = marks;
          return ReadResult::kComplete;
        }
      }
      // An end line that does not match what precedes it is damage, not a cut.
      Error::Fail(Error::kBadArgument, Error::kCategoryFile, "ConflictManager - the commit journal %s is damaged",
                  path.c_str());
      return ReadResult::kFailed;
    }
    CommitStep step;
    if (!ParseStep(parser, &step)) return ReadResult::kIncomplete;
    steps->push_back(std::move(step));
  }
}

bool CommitJournal::MarkCommitted(const std::string& path) { return AppendMark(path, kCommitted); }

bool CommitJournal::MarkEnded(const std::string& path) { return AppendMark(path, kEnded); }

bool CommitJournal::Remove(const std::string& path) {
  if (!File::Delete(path.c_str())) return false;
  std::string folder = Commit::ParentOf(path);
  return Commit::FlushFolders({folder.empty() ? "/" : folder});
}

}  // namespace Corvanta::Installer
