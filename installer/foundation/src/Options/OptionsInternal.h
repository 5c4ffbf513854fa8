// The option table shared by the parse and the accessors.
#pragma once
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Lock.h"

namespace Corvanta::Installer::Options {

struct Table {
  Lock::Mutex mutex;
  std::string values[kOptionCount];
  std::vector<std::string> patchList;
  bool parsed = false;
  InstallerStatus parseResult;
};

// The process's table; lives until exit.
Table& GetTable();

}  // namespace Corvanta::Installer::Options
