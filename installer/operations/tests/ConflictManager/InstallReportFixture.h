// The install report's tests: localised report lines that show their key, and the lines the
// report appended to the install log.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

class InstallReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetInstallLog().ClearInstallLog();
    for (const char* key : {"InstalledFolder", "InstalledFile", "DeletedFile", "DeletedFolder"})
      InstallerLocalization.Set((std::string(key) + "%s").c_str(), (std::string(key) + " %s").c_str());
  }
  void TearDown() override {
    GetInstallLog().ClearInstallLog();
    InstallerLocalization.ResetToDefaults();
  }

  // This run's lines of the install log, "\r\n" turned into "\n".
  static std::string LogLines() {
    // CTest runs the tests as parallel processes: each writes its own file.
    std::string path = ::testing::TempDir() + "report-log-" + std::to_string(getpid()) + ".html";
    EXPECT_EQ(GetInstallLog().WriteInstallLog(path).level, InstallerStatus::kSuccess);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    std::string lines = text.str().substr(InstallerProductData.Expand("{DisplayProductName}").size());
    std::string out;
    for (char c : lines)
      if (c != '\r') out += c;
    return out;
  }
};

}  // namespace Corvanta::Installer
