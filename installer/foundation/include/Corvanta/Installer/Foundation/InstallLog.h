// The install log: an HTML-escaped text file in the install folder that records, run after run,
// what the installer did. Lines are collected in memory during a run and written when an install
// has succeeded (and, as they stand, into the new file before the install puts it in place),
// newest run first: the product's display name, this run's lines (each with "\r\n"), then the
// file's earlier contents when they were 1 byte to 256 KiB - 1 long.
//
// Every operation may be called from any thread: the file-list reader and the engine on the main
// and install threads, the jobs on their pool threads append at the same time.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

class InstallLog {
 public:
  // Earlier contents of this size or more are dropped, not carried over.
  static constexpr uint32_t kMaxPreviousSize = 262144;

  // Appends the line, XML-escaped, and "\r\n".
  void AppendLogLine(const std::string& line);
  // Appends "{Error}: <message>" for an ERROR, "{Warning}: <message>" for a WARNING (the words
  // localised), the message alone for other levels; nothing for an empty message.
  void LogStatus(const InstallerStatus& status);
  // True when no line was appended since the last clear.
  bool IsInstallLogEmpty() const;
  // Forgets the lines and the earlier contents.
  void ClearInstallLog();
  // Keeps the file's contents to follow this run's lines; a file that cannot be opened or sized,
  // that is empty or too large is dropped with OK; a failed read drops it and is the result.
  InstallerStatus ReadExistingInstallLog(const std::string& name);
  // Writes the file under a temporary name beside it and renames it over the old one, so that a
  // failure leaves the old file as it was and no partial one. The lines stay until cleared.
  InstallerStatus WriteInstallLog(const std::string& name);
  // Deletes the temporary file that WriteInstallLog leaves beside the log when its process dies
  // before the rename: the name is the writer's own, which truncates whatever stands there.
  void DiscardUnfinishedWrite(const std::string& name);
  // Writes the same text into the existing file itself, which keeps its identity (no other file
  // takes its name): for a file made to be moved into place later. Never creates one; sizes it to
  // the text, the space reserved before a byte is written. Making the data durable is left to
  // the caller. A failure leaves the file empty as far as it can. The lines stay until cleared.
  InstallerStatus WriteInstallLogInPlace(const std::string& name);

 private:
  // The display name, this run's lines and the earlier contents as they stand: the file's text in
  // its order.
  std::array<std::string, 3> Contents() const;

  mutable std::mutex mutex_;
  std::string lines_;     // guarded by mutex_
  std::string previous_;  // guarded by mutex_
};

// The process's install log.
InstallLog& GetInstallLog();

// The install folder of the current install followed by the product's "{LogFileName}.html", in
// the file-system ('/') form; "" when the product data has no LogFileName: then no log is kept.
// Also "" for a name whose ".." components lead outside the install folder; *refused (when given)
// then receives the ERROR that says so.
std::string GetLogFileName(InstallerStatus* refused = nullptr);

}  // namespace Corvanta::Installer
