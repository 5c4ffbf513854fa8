/*
 * Checks that InstallRepackServices registers a factory whose create calls return this library's
 * VRK, file and fork targets, each carrying the conflict resolution and uninstall info it was
 * given.
 */
#include "Corvanta/Installer/Repack/RepackServices.h"

#include <gtest/gtest.h>

#include "Corvanta/Installer/Operations/Archives.h"
#include "Corvanta/Installer/Operations/UninstallInfo.h"
#include "Corvanta/Installer/Repack/FileTarget.h"
#include "Corvanta/Installer/Repack/ForkTarget.h"
#include "Corvanta/Installer/Repack/VRKTarget.h"

namespace Corvanta::Installer {
namespace {

TEST(RepackServicesTest, TheOperationsBuildTheTargetsOfThisLibrary) {
  // Cleared first, so that the factory found below can only come from InstallRepackServices.
  SetRepackTargetFactory(nullptr);
  InstallRepackServices();
  RepackTargetFactory* factory = GetRepackTargetFactory();
  ASSERT_NE(factory, nullptr);
  const RepackTarget::ConflictResolution conflict{1, "already there"};
  UninstallInfo uninstall;
  RepackTarget* vrk = factory->CreateVRKTarget("C:\\Game\\Data.vrk", 3, conflict, &uninstall, "");
  RepackTarget* file = factory->CreateFileTarget(conflict, &uninstall, "");
  RepackTarget* fork = factory->CreateForkTarget(conflict, &uninstall, "");
  // The factory returns base pointers, so the cast is what shows which class was built.
  EXPECT_NE(dynamic_cast<VRKTarget*>(vrk), nullptr);
  EXPECT_NE(dynamic_cast<FileTarget*>(file), nullptr);
  EXPECT_NE(dynamic_cast<ForkTarget*>(fork), nullptr);
  for (RepackTarget* target : {vrk, file, fork}) {
    EXPECT_EQ(target->GetConflictResolution().message, "already there");
    EXPECT_EQ(target->GetUninstallInfo(), &uninstall);
    EXPECT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
  }
  // The factory is global and would otherwise stay set for later tests.
  SetRepackTargetFactory(nullptr);
}

}  // namespace
}  // namespace Corvanta::Installer
