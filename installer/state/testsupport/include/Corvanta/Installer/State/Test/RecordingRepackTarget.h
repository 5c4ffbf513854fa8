// A repack target for tests that counts its releases and answers the result it was given. Like
// the real targets it deletes itself on release.
#pragma once
#include <utility>

#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Test {

class RecordingRepackTarget final : public Installer::RepackTarget {
 public:
  using InstallerStatus = Installer::InstallerStatus;
  RecordingRepackTarget(int* releases, InstallerStatus answer)
      : RepackTarget({}, nullptr), releases_(releases), answer_(std::move(answer)) {}
  bool IsWholeFileTarget() override { return true; }
  InstallerStatus ConflictCheck(const char*) override { return {}; }
  InstallerStatus ConflictCheckTarget() override { return {}; }
  OpenResult Open(const char*, const char*, uint32_t, const char*, uint32_t) override { return {}; }
  InstallerStatus Write(ArchiveFileHandle*, const void*, uint32_t, int64_t) override { return {}; }
  InstallerStatus Close(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Discard(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Preflight(const char*) override { return {}; }
  InstallerStatus Postflight(const char*) override { return {}; }
  InstallerStatus ReleaseTarget() override {
    ++*releases_;
    InstallerStatus answer = answer_;
    delete this;
    return answer;
  }
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }

 private:
  int* releases_;
  InstallerStatus answer_;
};

}  // namespace Corvanta::Test
