#pragma once
#include <string>

namespace Demo {

struct Options {
  std::string source;  // the payload folder
  std::string target;  // empty: a new temporary folder
  std::string game;    // the demo game program to put in a bundle and launch
};

// Packs the payload through the job pipeline into the target, checks every packed file, then
// launches the demo game from its bundle. 0 on success.
int Run(const Options& options);

}  // namespace Demo
