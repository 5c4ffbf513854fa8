#include "Corvanta/Installer/FileList/FileOperationList.h"

namespace Corvanta::Installer {

FileOperationList::~FileOperationList() { Clear(); }

void FileOperationList::Add(FileOperation* operation) {
  if (operation) operations_.emplace_back(operation);
}

void FileOperationList::Clear() {
  // First to last: a vector's own destruction order is not fixed, and a later operation may
  // refer to what an earlier one set up.
  for (auto& operation : operations_) operation.reset();
  operations_.clear();
  totalDiskSpace_ = 0;
}

}  // namespace Corvanta::Installer
