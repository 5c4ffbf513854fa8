#pragma once
#include <string>

namespace Demo {

struct Options {
  std::string source;  // the payload folder
  std::string target;  // empty: a new temporary folder
  std::string game;    // the demo game program to put in a bundle and launch
  std::string patch;   // the update patch of Data/Levels.txt; empty: no update step
};

// Packs the payload through the job pipeline into the target, checks every packed file, applies
// the update patch, then launches the demo game from its bundle. 0 on success.
int Run(const Options& options);

}  // namespace Demo
