// The repack benchmark's install of a workload, shared with the benchmarks that load the machine
// with it: the workload packed into one VRK archive of zlib sectors, and the file list that
// repacks every file of it into the install folder.
#pragma once
#include <cstdio>
#include <string>

#include "BenchClock.h"
#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Workloads.h"

namespace BenchRepack {

constexpr uint32_t kSectorSize = 16384;

// The list that repacks each file of the workload from the archive (found beside the installer).
inline std::string FileList(const std::string& archive, const BenchWorkloads::Workload& work) {
  namespace Pack = Corvanta::ArchiveTools::VrkPack;
  std::string list = "<install><target location='user'><archive origin='installer' path='" + archive +
                     "' channel='0'><repack_into type='file'>";
  for (size_t i = 0; i < work.files.size(); ++i)
    list += "<repack from='" + Pack::ArchiveName(work.files[i]) + "' size='" + std::to_string(work.sizes[i]) + "'/>";
  return list + "</repack_into></archive></target></install>";
}

// Packs the folder into the archive, with a line that says how long it took.
inline void PackWorkload(const std::string& folder, const std::string& archivePath) {
  namespace Pack = Corvanta::ArchiveTools::VrkPack;
  Pack::Settings settings;
  settings.sectorSize = kSectorSize;
  Pack::PackSummary summary;
  std::string error;
  const double start = BenchClock::Now();
  if (!Pack::PackFolder(folder, archivePath, settings, false, &summary, &error)) BenchWorkloads::Die(error);
  std::printf("  packed into %s (%.0f MiB) in %.1f s\n", archivePath.c_str(), double(summary.archiveSize) / 1048576,
              BenchClock::Now() - start);
}

}  // namespace BenchRepack
