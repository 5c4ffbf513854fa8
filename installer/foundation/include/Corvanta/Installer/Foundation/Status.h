// InstallerStatus: the result of every installer step, and the one rule that combines results.
//
// A status is a plain value: copy it freely, also to other threads (it holds no lock and shares
// nothing but the copy-on-write text of its action). Its message is the final text to show or
// log. Messages of the installer's own are formats whose words are localisation keys between
// braces, made with FormatLocalizedString (Symbols.h), " {ContactTechSupport}" after the sentence
// where the user can do nothing, and the reporting class and operation in parentheses:
// "{CouldntOpenFile%s} {ContactTechSupport} (InstallerFile::Open)".
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Corvanta/Text.h"

namespace Corvanta::Installer {

class [[nodiscard]] InstallerStatus {
 public:
  // Severity; a higher number is more severe.
  enum Level : int32_t {
    kSuccess = 0,
    kMessage = 1,
    kWarning = 2,
    kError = 3,
    kCancel = 4,
  };

  // What failed. Every kind but kActionNone comes with kError; only "none or not" is ever tested.
  enum ActionKind : int32_t {
    kActionNone = 100,
    kActionMediaRead = 102,       // reading a file failed; the text is the file's path
    kActionFolderNotEmpty = 103,  // a folder is read-only or not empty
    kActionWrite = 104,           // a write, or setting a file's catalog information
    kActionLackOfSpace = 105,     // the text is the number of missing bytes ("%lld")
    kActionOpen = 108,            // a file could not be opened, created or found, or was not open
    kActionDefaultError = 111,    // what MakeError gives
  };

  struct Action {
    int32_t kind = kActionNone;
    Text::String text;
  };

  int32_t level = kSuccess;
  std::string message;
  Action action;

  // Success: level 0, no message, no action (the value of OK).
  constexpr InstallerStatus() = default;
  InstallerStatus(int32_t level, std::string message, Action action);

  // The merge assignment: level and message always follow the source; the action follows it only
  // while this status has none, so the first action of a run of merges stays.
  InstallerStatus& Assign(const InstallerStatus& source);
  // The merge rule: a result at least as severe as this status replaces it through Assign (ties
  // replace); a less severe one is dropped. Merging never stops anything by itself.
  InstallerStatus& Merge(const InstallerStatus& result);

  // {kError, message, {kActionDefaultError}}.
  static InstallerStatus MakeError(const std::string& message);
  static InstallerStatus MakeError(const char* message);  // null: empty message
  static InstallerStatus MakeErrorWithAction(const std::string& message, const Action& action);
  static InstallerStatus MakeErrorWithAction(const char* message, const Action& action);
  // {kWarning, message, NoAction}.
  static InstallerStatus MakeWarning(const std::string& message);

  // The level's name as the message log prints it, padded to seven characters ("  ERROR");
  // "UNKNOWN" for a number that is no level.
  static const char* LevelName(int32_t level);

  static const InstallerStatus OK;
  static const Action NoAction;
};

// The fixed capacity of FormatToBuffer: results are cut to 1023 characters and a terminator.
constexpr size_t kFormatToBufferSize = 1024;

__attribute__((format(printf, 2, 0))) int VFormatToBuffer(char* destination, const char* format, va_list args);

// printf (with "%I64" accepted) of short texts for messages and action texts into a buffer of at
// least kFormatToBufferSize bytes, of which it uses exactly that many; always terminated. Returns
// the length of the whole result, as snprintf does.
template <size_t N>
__attribute__((format(printf, 2, 3))) int FormatToBuffer(char (&destination)[N], const char* format, ...) {
  static_assert(N >= kFormatToBufferSize, "FormatToBuffer writes up to kFormatToBufferSize bytes");
  va_list args;
  va_start(args, format);
  int result = VFormatToBuffer(destination, format, args);
  va_end(args);
  return result;
}

}  // namespace Corvanta::Installer
