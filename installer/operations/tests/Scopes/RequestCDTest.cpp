// <disc> through the parser and the phases, with the folder volume provider (each subfolder of a
// folder is a volume) and the recording bridge standing in for the disc-request sheet.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Volumes.h"
#include "Scopes/ScopesFixture.h"

namespace Corvanta::Installer {
namespace {

// Runs file lists holding a disc element and checks which source path the operations inside it
// see, and whether the user was asked for the disc. The fixture lays out two disc volumes and an
// installer folder on disk, then hooks its own volume provider, startup service and bridge into
// process-wide slots. Parsed lists go through Validate and Execute; the probes' log then gives the
// source path and the bridge's record the requests. A second test covers the attribute errors and
// stops at Validate.
class BootstrapFolder : public StartupService {
 public:
  explicit BootstrapFolder(std::string folder) : folder_(std::move(folder)) {}
  std::string GetBootstrapPath() override { return folder_; }

 private:
  std::string folder_;
};

class RequestCDTest : public ScopesTest {
 protected:
  void SetUp() override {
    ScopesTest::SetUp();
    const std::string volumes = temp.MakeFolder("volumes");
    temp.MakeFolder("volumes/Gravok II Disc 1");
    // Disc 2 can be told by its title, by Marker or by Data/Setup.vrk; Disc 1 holds no file, so
    // its title alone finds it.
    temp.MakeFolder("volumes/Gravok II Disc 2/Data");
    temp.WriteFile("volumes/Gravok II Disc 2/Marker", "x");
    temp.WriteFile("volumes/Gravok II Disc 2/Data/Setup.vrk", "x");
    temp.MakeFolder("installer");
    // Disc3.vrk is on neither volume, so a match on it can come only from the installer's folder.
    temp.WriteFile("installer/Disc3.vrk", "x");
    // One level above installer/, where "..\beside" joined to that folder would reach an existing
    // file.
    temp.WriteFile("beside", "x");
    provider = Platform::MakeFolderVolumeProvider(volumes);
    Platform::SetVolumeProvider(provider.get());
    SetStartupService(&bootstrap);
    SetBridge(&bridge);
  }
  void TearDown() override {
    // The hooks are raw pointers to members, so they are cleared before the fixture goes away.
    SetBridge(nullptr);
    SetStartupService(nullptr);
    Platform::SetVolumeProvider(nullptr);
    ScopesTest::TearDown();
  }
  std::string Volume(const char* name) const { return temp.Join(std::string("volumes/") + name + "/"); }

  std::unique_ptr<Platform::VolumeProvider> provider;
  // Base members are built first, so temp is ready here; the folder itself is made later, in
  // SetUp.
  BootstrapFolder bootstrap{PathToWindows(temp.Join("installer/"))};
  Corvanta::Test::RecordingBridge bridge;
};

// Where the source path points inside the disc's scope, and whether the user was asked.
TEST_F(RequestCDTest, FindsTheDiscOrAsksForIt) {
  struct Case {
    const char* name;
    const char* title;
    const char* file;
    std::optional<std::string> answer;  // the sheet's answer; none: the sheet must not come up
    std::string source;                 // '/' form; "" when the request is cancelled
  } cases[] = {
      {"MountedByTitleAndFile", "GRAVOK II DISC 2", "Marker", std::nullopt, Volume("Gravok II Disc 2")},
      {"TitleOnly", "gravok ii disc 1", "", std::nullopt, Volume("Gravok II Disc 1")},
      {"FileOnly", "", "Data\\Setup.vrk", std::nullopt, Volume("Gravok II Disc 2")},
      {"BesideTheInstaller", "Gravok II Disc 3", "Disc3.vrk", std::nullopt, temp.Join("installer/")},
      {"InsertedWhenAsked", "Gravok II Disc 3", "Marker", "\\media\\disc3\\", "/media/disc3/"},
      // The check file may not climb out of the installer's folder to a file that happens to exist.
      {"CheckFileClimbingOutIsNotBeside", "Gravok II Disc 3", "..\\beside", "\\media\\disc3\\", "/media/disc3/"},
      {"Cancelled", "Gravok II Disc 3", "Marker", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture: probe lines, statuses or bridge calls left from the last case
    // would spoil the counts below.
    ResetAll();
    list.Clear();
    seen.clear();
    collected.clear();
    bridge.ClearCalls();
    // An empty answer is still an answer: "Cancelled" scripts "" and expects one request, while
    // nullopt expects none.
    if (c.answer) bridge.ScriptDiscs({*c.answer});
    // One probe sits inside the disc and one after it, so Execute shows the source path both in
    // the scope and once it has closed.
    const std::string document = std::string("<multipass_install><disc name='Disc Three' with_title='") + c.title +
                                 "' with_file='" + c.file + "'><log/></disc><log/></multipass_install>";
    ASSERT_EQ(Load(document).level, InstallerStatus::kSuccess);
    ASSERT_TRUE(list.Validate(collected));
    const bool executed = list.Execute(collected);

    const auto requests = bridge.Calls("RequestCD");
    ASSERT_EQ(requests.size(), c.answer ? 1u : 0u);
    ASSERT_EQ(bridge.Calls("SoundPlayNamed").size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(requests[0].texts, (std::vector<std::string>{c.title, c.file, "Disc Three"}));
      EXPECT_EQ(bridge.Calls("SoundPlayNamed")[0].texts[0], "Audio\\DiscSwap.wav");
      EXPECT_EQ(bridge.Calls("SoundPlayNamed")[0].number, 100);
    }
    if (c.source.empty()) {
      EXPECT_FALSE(executed);
      ASSERT_EQ(collected.size(), 0u);  // a CANCEL is logged, not collected
      EXPECT_TRUE(GetInstallerEngine().IsStopRequested());
      // Neither probe ran, not even the one after the disc: the cancel ends the whole phase.
      EXPECT_TRUE(SeenIn("Execute").empty());
    } else {
      EXPECT_TRUE(executed);
      // Lines are "pass target|source|base". A disc at /media/disc3/ gives "0 |/media/disc3/|"
      // inside and "0 ||" after, where the closer has put the empty source path back.
      EXPECT_EQ(SeenIn("Execute"), (std::vector<std::string>{"0 |" + c.source + "|", "0 ||"}));
    }
  }
}

// The name is checked apart from the title and file, of which one is enough. "Call support." is
// the text the base fixture sets for ContactTechSupport.
TEST_F(RequestCDTest, ValidationNeedsANameAndATitleOrFile) {
  struct Case {
    const char* name;
    const char* attributes;
    const char* error;  // null: validates
  } cases[] = {
      {"NoName", "with_title='T'", "CD name left unspecified. Call support. (RequestCD::Validate)"},
      {"NeitherTitleNorFile", "name='Disc'",
       "CD title and check file left unspecified. Call support. (RequestCD::Validate)"},
      {"TitleOnly", "name='Disc' with_title='T'", nullptr},
      {"FileOnly", "name='Disc' with_file='F'", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();
    list.Clear();
    collected.clear();
    ASSERT_EQ(Load(std::string("<disc ") + c.attributes + "/>").level, InstallerStatus::kSuccess);
    EXPECT_EQ(list.Validate(collected), c.error == nullptr);
    if (c.error) {
      ASSERT_EQ(collected.size(), 1u);
      EXPECT_EQ(collected[0].message, c.error);
    }
  }
  // The loop doesn't clear the bridge, so this one check covers all four cases.
  EXPECT_TRUE(bridge.Calls("RequestCD").empty());  // validation asks for nothing
}

}  // namespace
}  // namespace Corvanta::Installer
