/*
 * Checks how option strings split into key and value pairs, what a target inherits when it defines
 * only the required operations, and how RepackTargetData opens an entry through its target. A
 * minimal target stands in for a real one: its Open records the arguments and answers with a
 * warning plus a handle to its own member, which the tests then compare. Targets live on the heap
 * and end with ReleaseTarget, which deletes them, so each test reads what it needs from the target
 * before that call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/State/Jobs.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace {

using namespace Corvanta::Installer;

// A target that only has what every target must define; Open records its arguments.
class PlainTarget : public RepackTarget {
 public:
  PlainTarget() : RepackTarget({2, "replace it"}, nullptr) {}
  bool IsWholeFileTarget() override { return true; }
  InstallerStatus ConflictCheck(const char*) override { return {}; }
  InstallerStatus ConflictCheckTarget() override { return {}; }
  OpenResult Open(const char* entryName, const char* sourceName, uint32_t size, const char* options,
                  uint32_t flags) override {
    // A std::string must not be built from a null pointer, so a null source is recorded as a
    // marker text. The entry name and the options have no such guard and must not be null here.
    opened = {entryName, sourceName ? sourceName : "<null>", options, size, flags};
    // A warning together with a valid handle lets a test tell apart passing the status on and
    // keeping the handle.
    return {InstallerStatus::MakeWarning("entry exists"), &entry};
  }
  InstallerStatus Write(ArchiveFileHandle*, const void*, uint32_t, int64_t) override { return {}; }
  InstallerStatus Close(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Discard(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Preflight(const char*) override { return {}; }
  InstallerStatus Postflight(const char*) override { return {}; }
  InstallerStatus ReleaseTarget() override {
    // Only a target made with new may be released, and nothing may touch it afterwards; the return
    // value uses no member.
    delete this;
    return {};
  }
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }

  struct {
    std::string entry, source, options;
    uint32_t size = 0, flags = 0;
  } opened;
  // Open hands out the address of this member, so the handle is valid only until the target is
  // released.
  ArchiveFileHandle entry{};
};

TEST(RepackTarget, OptionsAreReadAsPairsUpToTheFirstEmptyField) {
  // An empty field ends the parse and drops the pair it belongs to: "a/1/b//c/3" gives a=1, then b
  // has an empty value, so neither b nor the complete pair c=3 is returned.
  const struct {
    const char* name;
    const char* options;
    std::vector<std::pair<std::string, std::string>> pairs;
  } cases[] = {
      {"null", nullptr, {}},
      {"empty", "", {}},
      {"two pairs", "delete_marker/1/type_and_creator/TEXTttxt", {{"delete_marker", "1"}, {"type_and_creator", "TEXTttxt"}}},
      {"key without value", "a/1/b", {{"a", "1"}}},
      {"empty value", "a/1/b//c/3", {{"a", "1"}}},
      {"empty key", "a/1//2/c/3", {{"a", "1"}}},
      {"leading slash", "/a/1", {}},
      {"trailing slash", "a/1/", {{"a", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> got;
    // Key and value are copied into strings, so the comparison is by text.
    for (const RepackOption& option : ParseRepackOptions(c.options)) got.emplace_back(option.key, option.value);
    EXPECT_EQ(got, c.pairs);
  }
}

// What a file or fork target inherits: no compressor, no archive, fatal failures, flags unchanged.
TEST(RepackTarget, BaseOperationsRefuseWhatOnlyArchivesDo) {
  PlainTarget* target = new PlainTarget();
  EXPECT_FALSE(target->UsesCompressor());
  EXPECT_FALSE(target->IsNonfatal());
  EXPECT_EQ(target->AdjustFileFlags("a.wav", 0x201u), 0x201u);
  ArchiveFileHandle* compressor = nullptr;
  // An arbitrary nonzero start value, so that a write by the failing call would show.
  ArchiveHandle archive = 77;
  // The calls run while this table is built, before the loop starts; the loop only compares the
  // stored results.
  const struct {
    const char* name;
    InstallerStatus status;
    const char* message;
  } cases[] = {
      {"OpenCompressor", target->OpenCompressor(10, 0, &compressor),
       "Current target is not an VRK archive. (RepackTarget::OpenCompressor)"},
      {"GetVRKArchive", target->GetVRKArchive(&archive),
       "Current target is not an VRK archive. (RepackTarget::GetVRKArchive)"},
      {"DoVRKCopy", target->DoVRKCopy(), "Current target is not an VRK archive. (RepackTarget::DoVRKCopy)"},
      {"SetVRKVersion", target->SetVRKVersion(),
       "Current target is not a streamed VRK archive. (RepackTarget::SetVRKVersion)"},
      {"SetBitField", target->SetBitField(), "Current target does not support BitFields. (RepackTarget::SetBitField)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status.level, InstallerStatus::kError);
    EXPECT_EQ(c.status.message, c.message);
    EXPECT_EQ(c.status.action.kind, InstallerStatus::kActionDefaultError);
  }
  EXPECT_EQ(compressor, nullptr);
  EXPECT_EQ(archive, 77u) << "the out handle is written only on success";
  EXPECT_EQ(target->GetConflictResolution().strategy, 2);
  // Comes last because it deletes the target that the checks above still read.
  EXPECT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
}

// The write job's open: flags 0x400, the handle kept, the target's status passed on unchanged.
TEST(RepackTarget, TargetDataOpensTheEntryForTheWriteJob) {
  PlainTarget* target = new PlainTarget();
  Corvanta::Lock::RefPtr<RepackTargetData> data(new RepackTargetData(target));
  EXPECT_EQ(data->GetHandle(), nullptr);
  InstallerStatus status = data->Open("Data/a.dat", nullptr, 4096, "delete_marker/1");
  EXPECT_EQ(status.level, InstallerStatus::kWarning);
  EXPECT_EQ(status.message, "entry exists");
  // The handle is kept even though the status is a warning and not a success.
  EXPECT_EQ(data->GetHandle(), &target->entry);
  EXPECT_EQ(data->GetTarget(), target);
  EXPECT_EQ(target->opened.entry, "Data/a.dat");
  EXPECT_EQ(target->opened.source, "<null>");
  EXPECT_EQ(target->opened.options, "delete_marker/1");
  EXPECT_EQ(target->opened.size, 4096u);
  EXPECT_EQ(target->opened.flags, 0x400u);
  data = nullptr;  // releases neither the entry nor the target
  // The target must outlive the data object: had dropping the data released it, this call would
  // reach a deleted object.
  EXPECT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
}

}  // namespace
