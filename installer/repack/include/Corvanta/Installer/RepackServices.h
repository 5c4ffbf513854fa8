// The repack pipeline's part of start-up: it hands the operations library the builder of the
// repack targets. Main thread, after InstallOperationServices and before any install phase.
#pragma once

namespace Corvanta::Installer {

void InstallRepackServices();

}  // namespace Corvanta::Installer
