/*
 * Builds installer statuses and folds several into one. The Make functions pair a level with a
 * message and an action; Merge compares levels to decide whether a newer result replaces the
 * current one, and Assign then copies it.
 */
#include <utility>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {
namespace {
// Constant-initialised, so a status made by any static initialiser can use them.
constinit const InstallerStatus::Action kDefaultErrorAction{InstallerStatus::kActionDefaultError, {}};
}  // namespace

// GCC initialises libstdc++'s empty std::string at compile time; clang (the fuzz build) cannot, and
// initialises OK before main instead.
#if defined(__clang__)
const InstallerStatus InstallerStatus::OK{};
#else
// With constinit the build fails if OK would need code at start-up, so other static initialisers
// can rely on it here.
constinit const InstallerStatus InstallerStatus::OK{};
#endif
constinit const InstallerStatus::Action InstallerStatus::NoAction{};

InstallerStatus::InstallerStatus(int32_t level, std::string message, Action action)
    : level(level), message(std::move(message)), action(std::move(action)) {}

// Not a plain copy: an action that is already set stays, while level and message are replaced.
InstallerStatus& InstallerStatus::Assign(const InstallerStatus& source) {
  level = source.level;
  message = source.message;
  if (action.kind == kActionNone) action = source.action;
  return *this;
}

// Equal levels replace too, so of two errors the later message is kept, but with the first one's
// action if it had any. A result of a lower level is dropped whole, its action included.
InstallerStatus& InstallerStatus::Merge(const InstallerStatus& result) {
  if (result.level >= level) Assign(result);
  return *this;
}

InstallerStatus InstallerStatus::MakeError(const std::string& message) {
  return InstallerStatus(kError, message, kDefaultErrorAction);
}

InstallerStatus InstallerStatus::MakeError(const char* message) {
  // A std::string must not be built from a null pointer, so null becomes an empty message.
  return InstallerStatus(kError, message ? message : "", kDefaultErrorAction);
}

InstallerStatus InstallerStatus::MakeErrorWithAction(const std::string& message, const Action& action) {
  return InstallerStatus(kError, message, action);
}

InstallerStatus InstallerStatus::MakeErrorWithAction(const char* message, const Action& action) {
  return InstallerStatus(kError, message ? message : "", action);
}

InstallerStatus InstallerStatus::MakeWarning(const std::string& message) {
  return InstallerStatus(kWarning, message, NoAction);
}

// The names are padded to seven characters, so messages printed after them line up.
const char* InstallerStatus::LevelName(int32_t level) {
  switch (level) {
    case kSuccess: return "SUCCESS";
    case kMessage: return "MESSAGE";
    case kWarning: return "WARNING";
    case kError: return "  ERROR";
    case kCancel: return " CANCEL";
    default: return "UNKNOWN";
  }
}

}  // namespace Corvanta::Installer
