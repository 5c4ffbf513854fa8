// The command-line parse: popt over one table of long options with text values, whose callback
// stores every value it meets.
#include <popt.h>

#include <array>
#include <string>

#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/String.h"
#include "Options/OptionsInternal.h"

namespace Corvanta::Installer {
namespace {
// The long name of every option number; null for the numbers only InstallerSetOption sets.
constexpr std::array<const char*, kOptionCount> kNames = {
    nullptr,          "path",         nullptr,
    nullptr,          nullptr,        "conditions",
    "errors",         "nondestructive", "noverify",
    "forceincremental", "externalpatchcmd", "externallocalizationxml",
    "externalproductdataxml", "externalproductvariantxml", "locale",
    "localelist",     "weaksignaturecheck", "destination",
    "skippostlaunch", "nopatchnotes", "patchlist",
    "mfil",           "hiddenProcessing", "hiddenPort",
    "hiddenagentcommport", "hiddenagenttaskid", "agentdebug",
    "toolsPatching",  "tomes",        "passthroughparams",
    "optout",         "xml",          "testui",
    "cancelAt",       "gamepath",     "productcode",
    "silent",         "noui",
};

int32_t NumberOf(const char* longName) {
  for (int32_t number = 0; number < kOptionCount; ++number)
    if (kNames[number] && String::Equal(kNames[number], longName)) return number;
  return -1;
}

// The sentence that names every option of the table, so that a rejected one can be mended from
// the message alone.
std::string AcceptedOptions() {
  std::string text = "The options are";
  const char* separator = " ";
  for (const char* name : kNames) {
    if (!name) continue;
    text += separator;
    text += "--";
    text += name;
    text += "=value";
    separator = ", ";
  }
  return text + ".";
}

// Called by popt for each option it meets (the entries have no storage of their own, so every
// value is stored here, under the table's lock).
void OnOption(poptContext, poptCallbackReason reason, const poptOption* option, const char* argument,
              const void*) {
  if (reason != POPT_CALLBACK_REASON_OPTION || !option || !option->longName) return;
  const int32_t number = NumberOf(option->longName);
  if (number < 0) return;
  Options::Table& table = Options::GetTable();
  Lock::ScopedLock lock(table.mutex);
  table.values[number] = argument ? argument : "";
  if (String::EqualNoCase(option->longName, "patchlist")) table.patchList.emplace_back(argument ? argument : "");
}

// The callback entry, one string entry per named option, the terminator.
struct PoptTable {
  poptOption entries[kOptionCount + 2] = {};
  PoptTable() {
    size_t n = 0;
    entries[n++] = {nullptr, '\0', POPT_ARG_CALLBACK, reinterpret_cast<void*>(&OnOption), 0, nullptr, nullptr};
    for (const char* name : kNames)
      if (name) entries[n++] = {name, '\0', POPT_ARG_STRING, nullptr, 0, nullptr, nullptr};
    entries[n] = POPT_TABLEEND;
  }
};

InstallerStatus Parse(int argc, const char* const* argv) {
  static const PoptTable table;
  if (argc < 1 || !argv) return InstallerStatus::OK;
  poptContext context = poptGetContext(nullptr, argc, const_cast<const char**>(argv), table.entries, 0);
  if (!context)
    return InstallerStatus::MakeError("The command line could not be read. (InstallerParseCommandLine)");
  int result;
  while ((result = poptGetNextOpt(context)) > 0) {
  }
  InstallerStatus status;
  if (result < -1) {
    // popt stops at the argument it rejects; starting without the options after it would run
    // the install with settings the user did not choose.
    const char* bad = poptBadOption(context, POPT_BADOPTION_NOALIAS);
    std::string message = "The command-line argument \"";
    message += bad ? bad : "";
    message += "\" was rejected: ";
    message += poptStrerror(result);
    message += ". " + AcceptedOptions() + " (InstallerParseCommandLine)";
    status = InstallerStatus::MakeError(message);
  }
  poptFreeContext(context);
  return status;
}
}  // namespace

InstallerStatus InstallerParseCommandLine(int argc, const char* const* argv) {
  Options::Table& table = Options::GetTable();
  {
    Lock::ScopedLock lock(table.mutex);
    if (table.parsed) return table.parseResult;
  }
  InstallerStatus status = Parse(argc, argv);
  Lock::ScopedLock lock(table.mutex);
  table.parsed = true;
  table.parseResult = status;
  return status;
}

}  // namespace Corvanta::Installer
