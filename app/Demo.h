#pragma once
#include <string>
#include <vector>

namespace Demo {

struct Options {
  std::string source;  // the payload folder
  std::string target;  // empty: a new temporary folder
  std::string game;    // the demo game program to put in a bundle and launch
  std::string patch;   // the update patch of Data/Levels.txt; empty: no update step
  std::string uiData;  // the folder packed into the UI data archive (product data and texts)
  std::vector<std::string> installerArguments;  // the installer's own options
};

// Reads the installer options, loads the product data and texts from the UI data archive and
// checks the target; packs the payload through the job pipeline into the target, checks every
// packed file, applies the update patch, launches the demo game from its bundle; then makes the
// shortcut, records the install folder and writes the install log. 0 on success.
int Run(const Options& options);

}  // namespace Demo
