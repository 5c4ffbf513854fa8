/*
 * Checks the replaceable services behind the installer's free functions. A call such as
 * GetLaunchDirectory goes to the service installed at that moment, or to a built-in default when
 * there is none. The tests first ask the defaults, then install fakes that record what they were
 * asked, and finally put the defaults back. The installed services are shared by the whole
 * process, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Test/ServicesTesting.h"

namespace I = Corvanta::Installer;

namespace {
// The fakes are locals of a test, while the installed pointer outlives them. The reset keeps that
// pointer from reaching the next test, even when a failed assertion ends a test early.
class ServicesTest : public ::testing::Test {
 protected:
  void TearDown() override { I::Testing::ResetServices(); }
};

// Overrides two calls and leaves the bootstrap path to the base class, which lets a test see the
// default body work on a folder it knows.
class FakeStartup : public I::StartupService {
 public:
  std::string GetLaunchDirectory() override { return "/media/installer/"; }
  std::string FindVolumeByName(const char* volumeName, const char* relativePath) override {
    asked = std::string(volumeName) + "|" + relativePath;
    return "\\media\\disc1\\";
  }
  std::string asked;
};

class FakePresenter : public I::SheetPresenter {
 public:
  // Keeps the number of results and the heading, and answers as if the first button had been
  // pressed.
  int32_t ShowErrorSheet(const std::vector<I::InstallerStatus>& results, const char* heading, const char*,
                         const char*) override {
    shown = results.size();
    this->heading = heading;
    return kFirstButton;
  }
  void CancelErrorDialog() override { ++cancels; }
  size_t shown = 0;
  std::string heading;
  int cancels = 0;
};
}  // namespace

TEST_F(ServicesTest, DefaultsServeAHeadlessRun) {
  std::string launch = I::GetLaunchDirectory();
  ASSERT_FALSE(launch.empty());
  EXPECT_EQ(launch.back(), '/');
  std::string bootstrap = I::GetBootstrapPath();
  EXPECT_EQ(bootstrap.find('/'), std::string::npos);
  EXPECT_EQ(bootstrap.back(), '\\');
  // The bootstrap path is the launch directory with backslashes for slashes, so the length stays
  // the same.
  EXPECT_EQ(bootstrap.size(), launch.size());

  EXPECT_EQ(I::FindVolumeByName("Gravok II Disc 1", ""), "");
  EXPECT_EQ(I::GetInstallFolder(), "");
  EXPECT_EQ(I::GetUnpackState(), I::EngineService::kUnpackNotStarted);
  // With nobody there to press a button, the default presenter gives the answer of a cancelled
  // sheet.
  EXPECT_EQ(I::InstallerShowErrorSheet({I::InstallerStatus::MakeError("e")}, "Heading", "OK", nullptr),
            I::SheetPresenter::kSecondButtonOrCancelled);

  I::InstallerStatus status;
  // The default resolver only turns the separators round here; it adds no folder and leaves the
  // status at success.
  EXPECT_EQ(I::ResolveDataPath("Pages\\Main Page.xml", status, true), "Pages/Main Page.xml");
  EXPECT_EQ(status.level, I::InstallerStatus::kSuccess);
}

TEST_F(ServicesTest, TheMessageSheetFlagOfTheDefaultEngineIsResetForTests) {
  EXPECT_FALSE(I::GetMessageSheetFlag());
  I::SetMessageSheetFlag(true);
  EXPECT_TRUE(I::GetMessageSheetFlag());
  I::Testing::ResetServices();
  EXPECT_FALSE(I::GetMessageSheetFlag());
}

TEST_F(ServicesTest, AnInstalledServiceAnswersUntilTheDefaultIsPutBack) {
  FakeStartup startup;
  FakePresenter presenter;
  I::SetStartupService(&startup);
  I::SetSheetPresenter(&presenter);

  EXPECT_EQ(I::GetLaunchDirectory(), "/media/installer/");
  EXPECT_EQ(I::GetBootstrapPath(), "\\media\\installer\\");  // the default body over the fake's folder
  EXPECT_EQ(I::FindVolumeByName("Disc 2", "Data\\x.vrk"), "\\media\\disc1\\");
  EXPECT_EQ(startup.asked, "Disc 2|Data\\x.vrk");
  EXPECT_EQ(I::InstallerShowErrorSheet({I::InstallerStatus::OK, I::InstallerStatus::OK}, "H", "OK", "Skip"),
            I::SheetPresenter::kFirstButton);
  EXPECT_EQ(presenter.shown, 2u);
  EXPECT_EQ(presenter.heading, "H");
  I::InstallerCancelErrorDialog();
  EXPECT_EQ(presenter.cancels, 1);

  // A null pointer puts the default back.
  I::SetStartupService(nullptr);
  EXPECT_NE(I::GetLaunchDirectory(), "/media/installer/");
  {
    // The template arguments name the service type and its setter. The fake answers until the end
    // of the block, and the check after it sees the default again.
    I::Testing::ScopedService<I::StartupService, I::SetStartupService> scoped(&startup);
    EXPECT_EQ(I::GetLaunchDirectory(), "/media/installer/");
  }
  EXPECT_NE(I::GetLaunchDirectory(), "/media/installer/");
}
