#include "Corvanta/Installer/DataJobs.h"

namespace Corvanta::Installer {

bool BlockEntryJob::Execute() {
  auto* source = static_cast<HSFileJobData*>(GetInput(0));
  Lock::RefPtr<ManagedBuffer> stored(static_cast<ManagedBuffer*>(GetInput(1)));
  if (!source || !source->handle || !stored) return false;
  stored->SetIOHandle(source->handle);
  SetOutput(stored.get());
  return true;
}

}  // namespace Corvanta::Installer
