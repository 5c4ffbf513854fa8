// FileOperation: the base of every element of the file list that does work, and the factory
// convention of its classes. The file-list parser makes each operation through its class's
// static Create and hands it to the FileOperationList, which runs it through the install phases.
#pragma once
#include <cstdint>

#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

class FileOperation {
 public:
  // The bits of GetFlags; no other bit has a meaning.
  enum Flags : uint32_t {
    kWaitForJobsBefore = 2,  // before Execute: wait for the jobs and take their worst result
    kWaitForJobsAfter = 4,   // after Execute: the same again
  };

  FileOperation() = default;
  FileOperation(const FileOperation&) = delete;
  FileOperation& operator=(const FileOperation&) = delete;
  virtual ~FileOperation() = default;

  virtual InstallerStatus Validate() = 0;
  // Sets the weight and the disk space; the default leaves both 0.
  virtual InstallerStatus CalculateDiskSpaceAndInstallDuration();
  virtual InstallerStatus ConflictCheck();
  virtual InstallerStatus Preflight();
  // No phase calls it.
  virtual InstallerStatus ApplyScope();
  // Pushes this operation's share of the progress range at the stack's position and moves the
  // position past it; *started tells the caller to pop the range afterwards.
  virtual void BeginProgress(bool* started);
  // No phase calls it.
  virtual void EndProgress();
  virtual InstallerStatus Execute() = 0;
  virtual InstallerStatus Postflight();
  virtual uint32_t GetFlags();

  float GetWeight() const { return weight_; }
  void SetWeight(float weight) { weight_ = weight; }
  int64_t GetDiskSpace() const { return diskSpace_; }
  void SetDiskSpace(int64_t bytes) { diskSpace_ = bytes; }

 protected:
  float weight_ = 0.0f;     // relative duration; after the calculating phase, the share of 1
  int64_t diskSpace_ = 0;   // bytes the operation adds to the install
};

// Every class's static Create has this form. The place receives the new operation, or is left
// as it was when none is made; an operation is handed out even with an error result when the
// class takes attributes, and the caller keeps it.
using FileOperationFactory = InstallerStatus (*)(FileOperation** place, const char* const* attributes);

// Create of a class that takes no attributes: any attribute is an error naming the factory
// ("BeginInstall::Create") and no operation is made.
template <class T>
InstallerStatus CreateWithoutAttributes(FileOperation** place, const char* const* attributes,
                                        const char* factoryName) {
  if (attributes && attributes[0])
    return InstallerStatus::MakeError(
        FormatLocalizedString("Unrecognized attribute. {ContactTechSupport} (%s)", factoryName));
  *place = new T();
  return InstallerStatus::OK;
}

// Create of a class made from an end tag: the attributes are not looked at.
template <class T>
InstallerStatus CreateIgnoringAttributes(FileOperation** place, const char* const* /*attributes*/) {
  *place = new T();
  return InstallerStatus::OK;
}

// Create of a class with an attribute table (a function-level static of the class, built once):
// the operation is handed out whatever the result, carrying every attribute that parsed.
template <class T>
InstallerStatus CreateWithAttributes(FileOperation** place, const char* const* attributes,
                                     const AttributeParser<T>& parser) {
  T* operation = new T();
  *place = operation;
  return parser.Parse(*operation, attributes);
}

}  // namespace Corvanta::Installer
