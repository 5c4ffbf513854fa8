// A fresh private folder for one test, removed with everything in it afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace Corvanta::Test {

class TempDir {
 public:
  // A new folder (mode 0700) under $TMPDIR, else /tmp. Aborts the test program when none can be made.
  TempDir();
  // Removes the tree without following symbolic links (a link is removed, its target stays),
  // giving back the owner's permissions on folders a test made read-only.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path; }
  const char* c_str() const { return path.c_str(); }
  // Path() + "/" + relative.
  std::string Join(const std::string& relative) const { return path + "/" + relative; }
  // Writes a file below the folder (parents must exist); returns its path.
  std::string WriteFile(const std::string& relative, const std::string& contents) const;
  // Makes a folder below it with its parents; returns its path.
  std::string MakeFolder(const std::string& relative) const;

  // The whole contents of a file, or "" when it cannot be read.
  static std::string ReadFile(const std::string& path);
  static bool Exists(const std::string& path);  // lstat: a dangling link exists too
  // Removes a tree as the destructor does; true when everything went.
  static bool RemoveTree(const std::string& path);

 private:
  std::string path;
};

// A fixture base giving each test its own folder: `temp`.
class TempDirTest : public ::testing::Test {
 protected:
  TempDir temp;
};

}  // namespace Corvanta::Test
