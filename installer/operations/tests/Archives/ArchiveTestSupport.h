// Archives for the archive-scope tests: written through the archive library into a test folder,
// optionally followed by a strong signature, and the localised texts their messages use.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/Test/TestSigner.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/TempDir.h"

namespace ArchiveScopeTests {

using namespace Corvanta::Installer;
using Entries = std::vector<std::pair<std::string, std::string>>;  // name, contents

inline void WriteArchive(const std::string& path, const Entries& entries) {
  ArchiveFileHandle* file = nullptr;
  ASSERT_TRUE(System_Varko::OpenDiskFileIO(path.c_str(), System_Varko::kOpenFileRead, &file));
  ArchiveHandle archive = 0;
  ASSERT_TRUE(SFileCreateArchive(file, path.c_str(), 0, 0, &archive));
  ASSERT_TRUE(System_Varko::ReleaseIOHandle(&file));
  for (const auto& [name, contents] : entries) {
    ArchiveFileHandle* entry = nullptr;
    ASSERT_TRUE(SFileCreateFile(archive, name.c_str(), uint32_t(contents.size()), 0, &entry));
    EXPECT_TRUE(SFileWriteFile(entry, contents.data(), uint32_t(contents.size())));
    EXPECT_TRUE(SFileCloseFile(entry));
  }
  ASSERT_TRUE(SFileCloseArchive(archive));
}

// Appends the signature block over the whole file and the extra text.
inline void SignArchive(const std::string& path, const SignatureTest::KeyPair& key, const std::string& extra = "") {
  const std::string bytes = Corvanta::Test::TempDir::ReadFile(path);
  SignatureTest::Bytes message(bytes.begin(), bytes.end());
  message.insert(message.end(), extra.begin(), extra.end());
  const SignatureTest::Bytes block = SignatureTest::SignatureBlock(key, message);
  std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(block.data()),
                                                              std::streamsize(block.size()));
}

// The contents of "which.txt" in the archive; "" when it holds none (or is no archive).
inline std::string Which(ArchiveHandle archive) {
  if (!archive) return "";
  Corvanta::Util::ByteBuffer buffer;
  if (VRKFile::ReadEntireFile("which.txt", archive, buffer).level != InstallerStatus::kSuccess) return "";
  return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size);
}

// What the channel's stack holds, bottom to top: "which.txt" of each archive, "-" for a placeholder.
inline std::vector<std::string> Stack(int32_t channel) {
  InstallerState& state = GetInstallerState();
  Corvanta::Lock::ScopedLock lock(state.GetLock());
  std::vector<std::string> contents;
  for (const ArchiveStackEntry* entry : state.GetArchiveList(channel))
    contents.push_back(entry->handle ? Which(entry->handle) : "-");
  return contents;
}

inline void SetMessageTexts() {
  InstallerLocalization.Set("ContactTechSupport", "Call support.");
  InstallerLocalization.Set("File%sNotFound", "%s is missing.");
  InstallerLocalization.Set("File%sIsCorrupt", "%s is damaged.");
  InstallerLocalization.Set("TryDownloadingAgain", "Download it again.");
  InstallerLocalization.Set("Error%dOpening%s", "Error %d opening %s.");
}

}  // namespace ArchiveScopeTests
