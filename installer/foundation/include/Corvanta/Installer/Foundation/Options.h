// Command-line options: long options with a text value ("--name value" or "--name=value"),
// parsed once at start-up and then read by number. An empty text means the option was not given.
//
// The table has one lock: options may be read from any thread, also while the main thread sets
// one (a document the application is asked to open).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// Option numbers. 0 and 2 to 4 have no name on the command line and are only set by
// InstallerSetOption.
enum InstallerOption : int32_t {
  kOptionPath = 1,
  kOptionConditions = 5,
  kOptionErrors = 6,
  kOptionNonDestructive = 7,
  kOptionNoVerify = 8,
  kOptionForceIncremental = 9,
  kOptionExternalPatchCmd = 10,
  kOptionExternalLocalizationXml = 11,
  kOptionExternalProductDataXml = 12,
  kOptionExternalProductVariantXml = 13,
  kOptionLocale = 14,
  kOptionLocaleList = 15,
  kOptionWeakSignatureCheck = 16,
  kOptionDestination = 17,
  kOptionSkipPostLaunch = 18,
  kOptionNoPatchNotes = 19,
  kOptionPatchList = 20,  // repeatable: the slot holds the last value, InstallerGetPatchList all
  kOptionMfil = 21,
  kOptionHiddenProcessing = 22,
  kOptionHiddenPort = 23,
  kOptionHiddenAgentCommPort = 24,
  kOptionHiddenAgentTaskId = 25,
  kOptionAgentDebug = 26,
  kOptionToolsPatching = 27,
  kOptionTomes = 28,
  kOptionPassThroughParams = 29,
  kOptionOptOut = 30,
  kOptionXml = 31,
  kOptionTestUI = 32,
  kOptionCancelAt = 33,
  kOptionGamePath = 34,
  kOptionProductCode = 35,
  kOptionSilent = 36,
  kOptionNoUI = 37,
  kOptionCount = 38,
};

// Parses the arguments (argv[0] is the program) the first time it is called; later calls change
// nothing and give the first call's result. Every option that is given is stored, a repeated one
// keeps its last value. An argument the parser rejects (an unknown option name, an option without
// its value) is an ERROR naming it, and the caller must not start: the options after it would be
// lost. Arguments that are no options are ignored.
[[nodiscard]] InstallerStatus InstallerParseCommandLine(int argc, const char* const* argv);
// The option's text; "" when it was not given or the number is outside 0 to kOptionCount - 1.
std::string InstallerGetOption(int32_t number);
// Stores a copy of the value (null: "") as the option; false for a number outside the table.
[[nodiscard]] bool InstallerSetOption(const char* value, int32_t number);
// Every value of "patchlist", in command-line order.
std::vector<std::string> InstallerGetPatchList();

}  // namespace Corvanta::Installer
