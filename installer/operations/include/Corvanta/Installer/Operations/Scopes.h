// The scope operations of the file list: <pass> numbers the changes the conflict manager records,
// <base>, <source> and <target> set the paths the operations inside resolve against, and <disc>
// makes a disc available and reads from it. Each keeps its state in the installer state's fields;
// the end tags' operations (Closers.h) empty them again, and every phase ends by closing them all.
//
// Scopes are single fields, not stacks: an inner <target> overwrites the outer one and its end
// tag empties the path. None has weight or disk space, and each keeps the default flags, so while
// the list executes it runs only once the queued jobs are done and no job sees a scope change.
// They run on the thread that runs the phases.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

// <pass>, and the pass that <install> opens: every phase raises the pass counter, so the n-th pass
// has number n in each phase.
class OpenPass : public FileOperation {
 public:
  // Takes no attributes: any attribute is an ERROR and no operation is made.
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override;
  InstallerStatus ConflictCheck() override;
  InstallerStatus Preflight() override;
  InstallerStatus Execute() override;
  InstallerStatus Postflight() override;

 private:
  static InstallerStatus NextPass();
};

// <base path="...">: the prefix the repack inputs are read under; set only while the list
// executes, the only phase that reads it. An empty or missing path empties it.
class OpenBasePath : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  InstallerStatus Execute() override;
  // The attribute's value expanded through Symbols.
  InstallerStatus SetPath(const char* value);
  const std::string& GetPath() const { return path_; }

 private:
  std::string path_;
};

// <source> and <target>: "location" (or "destination", the later one winning) names a folder of
// the table below, resolved each time the operation runs, so a later choice of the install folder
// is seen. Every phase but the calculation of disk space sets the path; validation also checks
// that a location was given. The folders are used as they come, with their trailing separator.
class OpenSourceOrTargetPath : public FileOperation {
 public:
  enum Location : int32_t {
    kNone = 0,
    kRoot = 1,              // the current target path, unchanged
    kUser = 2,              // the install folder
    kUninstall = 3,         // the uninstall folder
    kDesktop = 4,           // the user's desktop; "" when the system names none
    kStartMenu = 5,         // 5 to 7, 9 and 10: the install folder, as no such folder exists here
    kStartMenuUser = 6,
    kStartMenuUserRoot = 7,
    kMyDocumentsUser = 8,   // the user's application-data folder, else the install folder
    kAppDataUser = 9,
    kAppDataCommon = 10,
  };

  // The keyword, exactly as written (not expanded); an unknown one keeps the location and is an
  // ERROR quoting it.
  InstallerStatus SetLocation(const char* value);
  int32_t GetLocation() const { return location_; }

  // ERROR "Location not specified" without a location; otherwise sets the path.
  InstallerStatus Validate() override;
  InstallerStatus ConflictCheck() override;
  InstallerStatus Preflight() override;
  InstallerStatus Execute() override;
  InstallerStatus Postflight() override;
  // Stores the resolved folder in this scope's field.
  virtual InstallerStatus SetScopePath(const char* folder) = 0;

 protected:
  // The attributes of both classes' Create, applied to the new operation.
  static InstallerStatus ParseAttributes(OpenSourceOrTargetPath& operation, const char* const* attributes);

 private:
  InstallerStatus InternalExecute();
  // The folder of the location; false for a location outside the table.
  static bool ResolveLocation(int32_t location, std::string* folder);

  int32_t location_ = kNone;
};

class OpenSourcePath : public OpenSourceOrTargetPath {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus SetScopePath(const char* folder) override;
};

class OpenTargetPath : public OpenSourceOrTargetPath {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus SetScopePath(const char* folder) override;
};

// <disc name="..." with_title="..." with_file="...">: while the list executes, makes the disc
// available and sets the source path to where its data is read: the mounted volume named with_title
// (ignoring case) that holds with_file, else the bootstrap folder when with_file lies there (the
// data copied beside the installer), else what the user inserts when asked. Cancelling the request
// stops the install. All three attributes are expanded through Symbols.
class RequestCD : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  // ERROR without a name, or without both a title and a check file.
  InstallerStatus Validate() override;
  InstallerStatus Execute() override;

  InstallerStatus SetCheckFile(const char* value);
  InstallerStatus SetTitle(const char* value);
  InstallerStatus SetName(const char* value);

 private:
  std::string checkFile_;
  std::string title_;
  std::string name_;
};

}  // namespace Corvanta::Installer
