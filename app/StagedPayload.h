// The payload archive staged by the conflict manager: made under a temporary name beside the
// final one, committed over an earlier archive only once it is complete and checked, and rolled
// back otherwise, so that a failure or a stop leaves what the folder held before.
#pragma once
#include <string>

#include "Corvanta/Installer/Status.h"

namespace Demo {

class StagedPayload {
 public:
  // final: the archive's path ('/' form).
  explicit StagedPayload(std::string final);
  // Rolls back when Commit did not succeed.
  ~StagedPayload();
  StagedPayload(const StagedPayload&) = delete;
  StagedPayload& operator=(const StagedPayload&) = delete;

  // Finishes or undoes a commit that an earlier run left unfinished, registers the archive and
  // pre-creates it under its temporary name.
  [[nodiscard]] Corvanta::Installer::InstallerStatus Begin();
  // Where the archive is written until the commit.
  const std::string& GetStagedPath() const { return staged_; }
  // Moves the archive into place (an earlier one goes) and writes the install report.
  [[nodiscard]] Corvanta::Installer::InstallerStatus Commit();

 private:
  std::string final_;
  std::string staged_;
  bool begun_ = false;
  bool committed_ = false;
};

}  // namespace Demo
