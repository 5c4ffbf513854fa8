// The message log: one block per request appended to a CR LF text file.
#include <ctime>
#include <mutex>

#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Log.h"
#include "Corvanta/Time.h"

namespace Corvanta::Installer {
namespace {
// Requests of several threads would otherwise both find the file missing and the later create
// would truncate the other's block; the lock also keeps blocks whole.
std::mutex logMutex;

// The local time as ctime prints it, without its line end.
std::string LocalTimeText() {
  const time_t now = time_t(Time::GetTimestamp() / Time::kNsPerSecond + Time::kEpoch2000);
  char text[256] = "";
  if (!ctime_r(&now, text)) return "";
  std::string result = text;
  const size_t newline = result.rfind('\n');
  if (newline != std::string::npos) result.resize(newline);
  return result;
}
}  // namespace

InstallerStatus AppendMessageLog(const std::string& path, const std::vector<InstallerStatus>& results,
                                 const char* clicked) {
  std::lock_guard<std::mutex> lock(logMutex);
  // Like every log it keeps only its newest lines once it grows large; one that cannot be cut
  // still takes the block.
  (void)Log::BoundLogFile(PathToPosix(path).c_str());
  LineWriter writer;
  InstallerStatus status = writer.OpenForAppend(path.c_str());
  if (status.level >= InstallerStatus::kError) {
    status = writer.Create(path.c_str());
    if (status.level >= InstallerStatus::kError) return status;
  }
  status.Merge(writer.WriteLine(""));
  status.Merge(writer.WriteLine("====  Message Log " + LocalTimeText() + "  ===="));
  for (const InstallerStatus& result : results)
    status.Merge(writer.WriteLine(std::string(InstallerStatus::LevelName(result.level)) + ": " + result.message));
  status.Merge(writer.WriteLine(std::string("CLICKED: ") + (clicked ? clicked : "")));
  // The close writes the buffered block: its failure is the block's.
  status.Merge(writer.Close());
  return status;
}

}  // namespace Corvanta::Installer
