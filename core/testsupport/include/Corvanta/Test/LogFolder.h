// The log files of one test, in a folder of their own: while an instance lives, relative log names
// lie below its folder, and Read gives a log file's text with every entry written so far.
// One instance at a time; the log module starts afresh at both ends of its life.
#pragma once
#include <string>

#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Test {

class LogFolder {
 public:
  LogFolder();
  ~LogFolder();
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;

  // Closes (and so flushes) the open log files, then reads the named one ("" when it is missing).
  std::string Read(const std::string& name);

 private:
  TempDir folder_;
};

}  // namespace Corvanta::Test
