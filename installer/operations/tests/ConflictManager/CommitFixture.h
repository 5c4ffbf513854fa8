// A user's install folder with files of known SHA-1 sums and an install that changes it: the
// ground on which the commit, its faults and its recovery are tested.
//
// The tree (below the test's folder): install/ with a.txt, b.txt, ro.txt (read-only), x and the
// user's own x.temp and x.Trash, the case pair Case.txt and case.txt, sub/c.txt and sub/d.txt,
// old/o1.txt and old/deep/o2.txt, swap/s.txt, and link, a symbolic link to outside/ (which holds
// keep.txt). The install replaces a.txt in pass 1 and again in pass 2, makes new.txt and
// newdir/n.txt, replaces x and sub/c.txt, replaces the folder swap by a file, and deletes b.txt,
// the folder old and the link.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer::Test {

// Relative path -> "sha1:<hex>", "folder" or "link:<target>".
using Snapshot = std::map<std::string, std::string>;

class CommitFixture : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The path below the test's folder in the installer's '\' form.
  std::string Key(const std::string& relative) const;
  std::string JournalPath() const;

  void MakeUserTree() const;
  // What the tree holds, every file by its SHA-1.
  Snapshot Take() const;
  // The tree before and after a complete install.
  Snapshot OldState() const;
  Snapshot NewState() const;
  // The bytes the install writes into a file (several kilobytes, so a cut write shows).
  static std::string NewBytes(const std::string& relative);

  // Registers the install's changes; every registration must succeed.
  void Register() const;
  struct Outcome {
    bool committed = false;
    std::vector<InstallerStatus> results;
  };
  // The engine's order: pre-creation, the writes of "executing" (two writes per file), commit,
  // the rollback when any of them failed, and the end of the commit. Register first.
  Outcome Install() const;
  // The writes of "executing" alone (each file in two writes); false when one failed.
  bool WriteNewFiles() const;
  // The sweep at the end of the install run.
  void Sweep() const;

  // Empties the test's folder and builds the user's tree again, with a fresh record.
  void Restart() const;

  Corvanta::Test::FakeClock clock;
  // Register leaves the new files to their writers and WriteNewFiles makes those the pre-creation
  // left, exclusively, as the plain-file target's writers do.
  bool writersMakeFiles = false;
};

// "<relative>: <value>" lines of the differences, for a readable failure.
std::string Differences(const Snapshot& actual, const Snapshot& expected);

}  // namespace Corvanta::Installer::Test
