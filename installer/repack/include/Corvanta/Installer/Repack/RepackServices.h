// The repack pipeline's part of start-up: it hands the operations library the builder of the
// repack targets and registers the repack operation with the file list (which makes the <repack>
// element, and the older <copy>, <extract> and <move> that stand for repacks). Main thread, after
// InstallOperationServices and before any install phase.
#pragma once

namespace Corvanta::Installer {

void InstallRepackServices();

}  // namespace Corvanta::Installer
