// The two mix-in parsers that decide, while an XML document is read, whether the element at hand is
// used or skipped: ComparisonParser for <if>, <then> and <else> against the named conditions, and
// DatasetParser for <dataset>. A document parser derives from XMLParser and both, routes the four
// elements to them (also inside a skipped region, so the skip state stays balanced) and asks both
// IsSkipping before an element creates anything. Each is used by its parser's one thread.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

class ComparisonParser {
 public:
  ComparisonParser() = default;
  virtual ~ComparisonParser() = default;

  // Evaluates the condition attributes (expat's array; null is none), folded in document order
  // from false, and pushes a level that skips when the condition is false. An unknown attribute is
  // an ERROR, and then the level pushed skips, so the document stays balanced and nothing of the
  // uncertain branch is used.
  InstallerStatus StartIf(const char* const* attributes);
  // Pops the innermost level; an end without a level pops nothing.
  InstallerStatus EndIf();
  InstallerStatus StartThen() { return InstallerStatus::OK; }
  InstallerStatus EndThen() { return InstallerStatus::OK; }
  // Both invert the innermost level: an <else> is used exactly when its condition is false. Outside
  // any <if> the content of <else> is skipped.
  InstallerStatus StartElse();
  InstallerStatus EndElse();
  // True when any open level skips. Levels nest without limit.
  bool IsSkipping() const { return skippingLevels_ != 0; }

 private:
  InstallerStatus OrTrue(const char* value);
  InstallerStatus OrFalse(const char* value);
  InstallerStatus AndTrue(const char* value);
  InstallerStatus AndFalse(const char* value);
  static bool Test(const char* value);
  void Push(bool skip);
  void InvertInnermost();

  // Innermost last; levels beyond the end count as not skipping.
  std::vector<bool> levels_;
  size_t skippingLevels_ = 0;  // the number of true entries of levels_
  bool acc_ = false;           // the condition being folded by StartIf
};

class DatasetParser {
 public:
  DatasetParser() = default;
  virtual ~DatasetParser() = default;

  // Appends the "name" (unexpanded) to the open names and asks whether they are selected; any other
  // attribute is an ERROR, after which the names that parsed stay and the selection is not asked.
  InstallerStatus StartDataset(const char* const* attributes);
  // Removes the innermost name (none when there is none) and asks again.
  InstallerStatus EndDataset();
  bool IsSkipping() const { return !enabled_; }
  const std::vector<std::string>& Names() const { return names_; }

 protected:
  // Whether the open datasets (innermost last) are selected; this platform selects every one.
  virtual bool IsDatasetSelected(const std::vector<std::string>& names) {
    (void)names;
    return true;
  }

 private:
  InstallerStatus Name(const char* value);
  void Recompute();

  bool enabled_ = true;
  std::vector<std::string> names_;
};

}  // namespace Corvanta::Installer
