/*
 * Picks the preload UI archive until the unpack has started, and the main one after that.
 */
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/Services.h"

namespace Corvanta::Installer {

int32_t CurrentUIArchive() {
  return GetUnpackState() == EngineService::kUnpackNotStarted ? kUIArchivePreload : kUIArchiveMain;
}

}  // namespace Corvanta::Installer
