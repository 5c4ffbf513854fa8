// Archive files on disk for the open, write-back and backup tests: images built by the table
// fixtures, written into a test's folder, and a handle's archive object.
#pragma once
#include <Corvanta/Test/TempDir.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "Registry/Registry.h"
#include "Tables/TableFixtures.h"

namespace ArchiveFiles {

using Bytes = std::vector<uint8_t>;

inline std::string Write(const Corvanta::Test::TempDir& temp, const std::string& name, const Bytes& bytes) {
  return temp.WriteFile(name, std::string(bytes.begin(), bytes.end()));
}

inline Bytes Read(const std::string& path) {
  std::string text = Corvanta::Test::TempDir::ReadFile(path);
  return Bytes(text.begin(), text.end());
}

// The archive object of an open handle (kept alive by the handle).
inline Corvanta::Varko::Archive* ArchiveOf(ArchiveHandle handle) {
  return Corvanta::Varko::GetArchivePtr(handle, false);
}

// The image of a small classic archive.
inline Bytes SmallArchive(uint16_t version = 1, uint32_t prefix = 0) {
  TablesTest::ArchivePlan plan;
  plan.version = version;
  plan.prefix = prefix;
  plan.files = TablesTest::SomeFiles(3);
  return TablesTest::Build(plan).bytes;
}

}  // namespace ArchiveFiles
