// The widget commands, each against what it reached: sounds, pages, the install it started, the
// conditions, the quit, the address opener and the launcher, and the flag it returned.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Frontend/Pages/EditField.h"
#include "Corvanta/Frontend/Pages/Test/PageParserTesting.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Test/RegistryTesting.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Platform/Test/DesktopTesting.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

using Installer::InstallerStatus;

// Records what the commands reach through the bridge; pages and sounds named in `failing` fail.
class CommandBridge final : public Installer::Bridge {
 public:
  // The call is noted before the answer is chosen, so a page that fails still appears in its place
  // among the sounds and sheets.
  InstallerStatus LoadPage(const char* page) override {
    calls.push_back(std::string("page ") + page);
    return failing.count(page) ? InstallerStatus::MakeError("no page") : InstallerStatus();
  }
  InstallerStatus SoundPlayNamed(const char* name, bool, int32_t) override {
    calls.push_back(std::string("sound ") + name);
    return failing.count(name) ? InstallerStatus::MakeError("no sound") : InstallerStatus();
  }
  // Only the first result's message is kept; at() throws if a caller passes no result at all. The
  // returned answer plays the user's click: for the stop question, 1 stops and 2 resumes.
  int32_t ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading, const char*,
                         const char*) override {
    calls.push_back("sheet " + std::string(heading) + ": " + results.at(0).message);
    return answer;
  }
  // A null path stands for a cancelled sheet. The pending count is read before the callback, as
  // the command has ended by the time the sheet call is over.
  void ShowPathSheet(const char*, const char*, const char*, uint64_t, int32_t,
                     Installer::PathSheetCallback callback) override {
    calls.push_back("folder sheet");
    pendingWhileUp = ui->PendingCommands();
    callback(folder.empty() ? nullptr : folder.c_str(), nullptr, true);
  }
  // As the page bridge does: the engine ends the page's command.
  void EndPendingCommand() override { ui->EndPendingCommand(); }
  void FolderAccepted() override { ui->FolderAccepted(); }
  void ShowRtfSheet(const char*, const char*, const char*, Installer::RtfSheetCallback callback, bool) override {
    calls.push_back("licence sheet");
    pendingWhileUp = ui->PendingCommands();
    callback(1);
  }
  void SoundToggleMute() override { calls.push_back("mute"); }
  void RequestQuit() override { calls.push_back("quit"); }
  // Posts from other threads wait for the test's main thread (RunPosted).
  void RunOnMainThread(Installer::ThreadFunction function, void* argument, bool) override {
    std::lock_guard<std::mutex> hold(mutex_);
    posted_.emplace_back(function, argument);
    changed_.notify_all();
  }
  // Waits up to timeoutMs for a first post and returns false if none came. The queue is swapped
  // out under the lock and run after it is released, because a function that posts again would
  // otherwise block on the same mutex.
  bool RunPosted(int timeoutMs) {
    std::vector<std::pair<Installer::ThreadFunction, void*>> posted;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      // The predicate covers a post that arrived before the wait began, as well as a wake-up
      // without a post.
      if (!changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return !posted_.empty(); }))
        return false;
      posted.swap(posted_);
    }
    for (auto& [function, argument] : posted) function(argument);
    return true;
  }

  // Not owned. It has to be set before a sheet is shown or a command ended; the WidgetCommands
  // constructor does so first.
  InstallerUI* ui = nullptr;
  std::vector<std::string> calls;
  std::set<std::string> failing;
  std::string folder;  // the folder sheet's choice; empty: cancelled
  int32_t answer = 1;
  int32_t pendingWhileUp = -1;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<Installer::ThreadFunction, void*>> posted_;
};

// Data files under <temp>/data, the bootstrap folder <temp>/boot/.
class Folders final : public Installer::DataFileLocator, public Installer::StartupService {
 public:
  // Builds the path without looking at the disk, leaves the status alone and passes ".." through.
  // Missing files and names that lead out of the folder are therefore turned down by the command,
  // not here.
  std::string ResolveDataPath(const char* name, InstallerStatus&, bool) override {
    std::string path = root + "/data/" + name;
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }
  std::string GetBootstrapPath() override { return bootstrapKnown ? root + "/boot/" : ""; }
  std::string root;
  bool bootstrapKnown = true;
};

// Kept outside the fixture because the starter lambda captures nothing. It lasts for the whole
// process, so the fixture's constructor empties it.
std::vector<std::string>& Starts() {
  static std::vector<std::string> starts;
  return starts;
}

class WidgetCommands : public PagesTest {
 protected:
  WidgetCommands() {
    commands.ui = &ui;
    Installer::SetBridge(&commands);
    folders.root = temp.Path();
    Installer::SetDataFileLocator(&folders);
    Installer::SetStartupService(&folders);
    Starts().clear();
    // Replaces the real start of an install: the option list is noted and no install runs.
    Testing::SetInstallStarter([](const char* options) { Starts().push_back(options); });
    Platform::Testing::SetAddressOpener([this](const std::string& address) {
      opened.push_back(address);
      return opens;
    });
    Installer::InstallerLocalization.Set("CouldntOpenURL%s", "Could not open %s.");
    Installer::InstallerLocalization.Set("CouldntOpenFile%s", "Could not open %s.");
    mkdir((temp.Path() + "/data").c_str(), 0755);
    mkdir((temp.Path() + "/boot").c_str(), 0755);
  }
  // The opener captures this and the services point at members, so all of them are taken back
  // before the fixture's members go. Symbols and conditions are global and are reset for the next
  // test.
  ~WidgetCommands() override {
    Platform::Testing::SetAddressOpener(nullptr);
    Testing::SetInstallStarter(nullptr);
    Installer::SetStartupService(nullptr);
    Installer::SetDataFileLocator(nullptr);
    Installer::Symbols.Set("InternalArchive", "");
    for (const char* name : {"Music", "MusicHasChanged", "OptionsChanged", "InstallAgainButtonClicked"})
      Installer::TheConditions.SetCondition(name, false);
  }
  // Data and next page are filled in after Add, so nothing decided during Add has seen them. A
  // test whose fields matter at that moment uses Make and then Add.
  Widget* Button(WidgetType type, std::string data = "", std::string nextPage = "") {
    Widget* widget = Add(type);
    widget->data = std::move(data);
    widget->next_page = std::move(nextPage);
    return widget;
  }
  void WriteFile(const std::string& name, const char* text = "x") {
    std::ofstream(temp.Path() + "/" + name) << text;
  }
  using Calls = std::vector<std::string>;

  CommandBridge commands;
  Folders folders;
  std::vector<std::string> opened;
  bool opens = true;
};

TEST_F(WidgetCommands, APendingCommandBlocksEverythingAndAWidgetWithoutOneStillStoresTheEditBoxes) {
  auto made = Make(WidgetType::kTextEntry, {10, 50});
  // Top, left, bottom, right: the box starts at the widget's position (10, 50) and is 100 wide and
  // 20 high.
  made->native_control_size = {50, 10, 70, 110};
  made->bound_symbol = "PlayerName";
  Widget* entry = Add(std::move(made));
  ASSERT_TRUE(ui.CreateEditBox(entry));
  static_cast<EditField*>(entry->native_control.get())->SetText("Ann");
  // Emptied first, so that "Ann" can only come from a command storing the edit box.
  Installer::Symbols.Set("PlayerName", "");

  Widget* link = Button(WidgetType::kPageLink, "Next.xml");
  ui.BeginPendingCommand();
  // A blocked command still returns true, and it leaves the edit boxes unread: PlayerName stays
  // empty until the pending command has ended.
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*link));
  EXPECT_EQ(commands.calls, Calls{});
  EXPECT_EQ(Installer::Symbols.Expand("{PlayerName}"), "");
  ui.EndPendingCommand();
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kStaticText)));
  EXPECT_EQ(commands.calls, Calls{});
  EXPECT_EQ(Installer::Symbols.Expand("{PlayerName}"), "Ann");
}

TEST_F(WidgetCommands, InstallAgainSetsItsConditionsThenShowsItsPage) {
  EXPECT_FALSE(ui.ExecuteWidgetCommand(*Button(WidgetType::kInstallAgainButton, "", "Again.xml")));
  EXPECT_TRUE(Installer::TheConditions.IsSet("InstallAgainButtonClicked"));
  EXPECT_TRUE(Installer::TheConditions.IsSet("OptionsChanged"));
  // The page comes first and its sound after it; begin_install below does it the other way round.
  EXPECT_EQ(commands.calls, (Calls{"page Again.xml", "sound Audio\\PageLink.wav"}));
}

TEST_F(WidgetCommands, BeginInstallListsItsDataThenEveryGroupsSelection) {
  struct Row {
    const char* data;
    std::vector<std::pair<const char*, const char*>> groups;
    const char* expected;
  };
  // Empty parts leave no comma behind: data "A" with option "B" gives "A,B", no data gives "B",
  // and an empty option leaves "A".
  const Row rows[] = {
      {"A", {{"G", "B"}}, "A,B"},
      {"", {{"G", "B"}}, "B"},
      {"A", {{"G", ""}}, "A"},
  };
  for (const Row& row : rows) {
    // A new runtime for each row keeps the radio selections of one row out of the next. The widget
    // belongs to no page, which is enough, as the command takes it by reference.
    InstallerUI fresh;
    for (const auto& [group, option] : row.groups) fresh.SetRadioSelection(group, option);
    Widget widget;
    widget.type = WidgetType::kBeginInstall;
    widget.data = row.data;
    Starts().clear();
    EXPECT_FALSE(fresh.ExecuteWidgetCommand(widget));
    EXPECT_EQ(Starts(), Calls{row.expected}) << row.data;
  }
  // Two groups come in the table's slot order.
  ui.SetRadioSelection("Size", "Full");
  ui.SetRadioSelection("Music", "Loud");
  std::string expected;
  // Built from the table itself, because slot order need not be the order in which the groups were
  // set.
  for (const auto& [group, option] : ui.Radios().InSlotOrder()) expected += (expected.empty() ? "" : ",") + option;
  Starts().clear();
  commands.calls.clear();
  EXPECT_FALSE(ui.ExecuteWidgetCommand(*Button(WidgetType::kBeginInstall)));
  EXPECT_EQ(Starts(), Calls{expected});
  EXPECT_EQ(commands.calls, Calls{"sound Audio\\BeginInstall.wav"});
}

TEST_F(WidgetCommands, BeginInstallStartsNothingWhenDisabledItsPageFailsOrItsSoundIsMissing) {
  Widget* begin = Button(WidgetType::kBeginInstall, "A", "Installing.xml");
  begin->interaction_state = kInteractionDisabled;
  // The interaction state alone disables the button: no sound, no page, no start.
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*begin));
  EXPECT_EQ(commands.calls, Calls{});

  begin->interaction_state = kInteractionNormal;
  commands.failing = {"Installing.xml"};
  EXPECT_FALSE(ui.ExecuteWidgetCommand(*begin));
  // The sound plays before the page is loaded. When the page then fails, a sheet reports it and
  // the install is not started.
  EXPECT_EQ(commands.calls, (Calls{"sound Audio\\BeginInstall.wav", "page Installing.xml",
                                   "sheet <UnableToLoadData>: no page"}));

  commands.calls.clear();
  commands.failing = {"Audio\\BeginInstall.wav"};
  EXPECT_FALSE(ui.ExecuteWidgetCommand(*begin));
  // A missing sound ends the command before the page is even tried.
  EXPECT_EQ(commands.calls, Calls{"sound Audio\\BeginInstall.wav"});
  // Covers all three attempts above: disabled button, failed page and missing sound.
  EXPECT_EQ(Starts(), Calls{});

  // During an install the request goes on to StartInstall, which ignores it.
  commands.failing.clear();
  commands.calls.clear();
  Installer::GetInstallerEngine().SetBusy(true);
  EXPECT_FALSE(ui.ExecuteWidgetCommand(*begin));
  EXPECT_EQ(commands.calls, (Calls{"sound Audio\\BeginInstall.wav", "page Installing.xml"}));
  EXPECT_EQ(Starts(), Calls{"A"});
}

TEST_F(WidgetCommands, AMissingPageStopsARunningInstallOrShowsTheFirstPage) {
  // Without a next page the button does nothing at all, and so must not set its conditions either.
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kInstallAgainButton)));
  EXPECT_FALSE(Installer::TheConditions.IsSet("OptionsChanged"));
  EXPECT_EQ(commands.calls, Calls{});

  commands.failing = {"Gone.xml"};
  Widget* link = Button(WidgetType::kPageLink, "Gone.xml");
  EXPECT_FALSE(ui.ExecuteWidgetCommand(*link));
  // While the engine is idle, a page that cannot be loaded is reported and the first page is shown
  // in its place.
  EXPECT_EQ(commands.calls, (Calls{"page Gone.xml", "sheet <UnableToLoadData>: no page", "page InstallerPage.xml"}));

  commands.calls.clear();
  Installer::GetInstallerEngine().SetBusy(true);
  EXPECT_FALSE(ui.ExecuteWidgetCommand(*link));
  EXPECT_EQ(commands.calls, (Calls{"page Gone.xml", "sheet <UnableToLoadData>: no page"}));
  // With an install running, the first page is not shown; the engine is asked to stop instead.
  EXPECT_TRUE(Installer::GetInstallerEngine().IsStopRequested());
}

TEST_F(WidgetCommands, UrlLinkOpensOnlyWebAndMailAddresses) {
  struct Row {
    const char* address;
    bool handedOver;
  };
  const Row rows[] = {
      {"https://example.com/a b", true},
      {"HTTP://example.com", true},
      {"mailto:help@example.com", true},
      {"file:///usr/share/applications/xterm.desktop", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const Row& row : rows) {
    opened.clear();
    commands.calls.clear();
    EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kUrlLink, row.address, "After.xml")));
    const std::string message = std::string("sheet <UnableToOpenURL>: Could not open ") + row.address + ".";
    if (row.handedOver) {
      EXPECT_EQ(opened, Calls{row.address});
      EXPECT_EQ(commands.calls, (Calls{"sound Audio\\ExternalLink.wav", "page After.xml"}));
    } else {
      EXPECT_EQ(opened, Calls{}) << row.address;
      EXPECT_EQ(commands.calls, (Calls{message, "page After.xml"})) << row.address;
    }
  }
  // Refused by the desktop: the message, and the page all the same.
  opens = false;
  commands.calls.clear();
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kUrlLink, "https://example.com", "After.xml")));
  // No sound in this case, so the sound waits for the opener's answer and plays only after a
  // success.
  EXPECT_EQ(commands.calls, (Calls{"sheet <UnableToOpenURL>: Could not open https://example.com.", "page After.xml"}));
}

TEST_F(WidgetCommands, FileLinkOpensOnlyFilesOfTheInstallersData) {
  // The installer's own archive, with nothing of kind ExternalLinks: the unpack finds nothing to do.
  namespace Pack = ArchiveTools::VrkPack;
  const std::string archivePath = temp.Path() + "/UI.vrk";
  Pack::Settings settings;
  ArchiveHandle archive = 0;
  std::string error;
  ASSERT_TRUE(Pack::CreateArchive(archivePath, settings, &archive, &error)) << error;
  ASSERT_TRUE(Pack::AddBytes(archive, "InstallCD\\Other\\x.txt", reinterpret_cast<const uint8_t*>("x"), 1, settings,
                             &error))
      << error;
  ASSERT_TRUE(Pack::CloseArchive(archive, archivePath, &error)) << error;
  Installer::InstallerProductData.Set("MacOS_InstallerData", "");
  // Tells the file link which archive to unpack from; the destructor empties the symbol again.
  Installer::Symbols.Set("InternalArchive", archivePath.c_str());

  mkdir((temp.Path() + "/data/Docs").c_str(), 0755);
  WriteFile("data/Docs/Read me.txt");
  // A real file outside the data folder, so the refusals below are due to where it lies and not to
  // its being missing.
  WriteFile("secret.txt");
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kFileLink, "Docs\\Read me.txt")));
  ASSERT_EQ(opened.size(), 1u) << testing::PrintToString(commands.calls);
  // The backslash of the widget's data has become a slash, and the space in "Read me.txt" is
  // escaped as %20.
  EXPECT_EQ(opened[0], Installer::URLEscape("file://" + temp.Path() + "/data/Docs/Read me.txt"));
  EXPECT_NE(opened[0].find("%20"), std::string::npos);
  EXPECT_EQ(commands.calls, Calls{"sound Audio\\ExternalLink.wav"});

  // A missing PDF, with the hint its extension picks.
  Installer::InstallerLocalization.Set("BrokenExtensionHintPDF", "Install a PDF reader.");
  opened.clear();
  commands.calls.clear();
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kFileLink, "Docs\\Manual.pdf", "After.xml")));
  EXPECT_EQ(opened, Calls{});
  EXPECT_EQ(commands.calls,
            (Calls{"sheet <UnableToLoadData>: Could not open Docs/Manual.pdf. Install a PDF reader.", "page After.xml"}));

  // Three ways out of the folder: parent steps with backslashes, parent steps after a valid folder
  // name, and an absolute path. None may reach the opener.
  for (const std::string& name : std::vector<std::string>{"..\\secret.txt", "Docs/../../secret.txt", temp.Path() + "/secret.txt"}) {
    opened.clear();
    commands.calls.clear();
    EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kFileLink, name)));
    EXPECT_EQ(opened, Calls{}) << name;
    // The message ends in ". " because the hint after it is empty for these names; the PDF above
    // had one.
    EXPECT_EQ(commands.calls, Calls{"sheet <UnableToLoadData>: Could not open " + Installer::PathToPosix(name) + ". "})
        << name;
  }
}

TEST_F(WidgetCommands, BootstrapLaunchesStayInTheBootstrapFolder) {
  WriteFile("boot/Setup.sh", "#!/bin/sh\nexit 0\n");
  // Exists and is executable, so a launch that was let through would succeed and record "quit"
  // where a sheet is expected.
  WriteFile("Outside.sh", "#!/bin/sh\nexit 0\n");
  chmod((temp.Path() + "/boot/Setup.sh").c_str(), 0755);
  chmod((temp.Path() + "/Outside.sh").c_str(), 0755);
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kLaunchAppBootstrapAndQuit, "Setup.sh")));
  EXPECT_EQ(commands.calls, Calls{"quit"});

  for (const std::string& name : std::vector<std::string>{"../Outside.sh", "..\\Outside.sh", temp.Path() + "/Outside.sh"}) {
    commands.calls.clear();
    EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kLaunchAppBootstrapAndQuit, name)));
    // Even an absolute name is appended to the bootstrap folder, and the joined path is what the
    // message shows.
    const std::string path = Installer::PathToPosix(temp.Path() + "/boot/" + name);
    EXPECT_EQ(commands.calls, Calls{"sheet <UnableToLoadData>: Could not open " + path + "."}) << name;
  }

  // No bootstrap folder known: the name alone would be looked for in the working folder.
  WriteFile("Setup.sh", "#!/bin/sh\nexit 0\n");
  chmod((temp.Path() + "/Setup.sh").c_str(), 0755);
  // With a null buffer getcwd allocates the string, which is why it is freed below. The working
  // folder belongs to the whole process and must be restored for later tests.
  char* before = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(temp.Path().c_str()), 0);
  folders.bootstrapKnown = false;
  commands.calls.clear();
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kLaunchAppBootstrapAndQuit, "Setup.sh")));
  // An executable Setup.sh lies in the working folder, yet there is no launch, no quit and no
  // sheet.
  EXPECT_EQ(commands.calls, Calls{});
  EXPECT_EQ(chdir(before), 0);
  std::free(before);
}

TEST_F(WidgetCommands, AProgramLaunchedToWaitForHoldsCommandsUntilItEnds) {
  WriteFile("boot/Tool.sh", "#!/bin/sh\nexit 0\n");
  chmod((temp.Path() + "/boot/Tool.sh").c_str(), 0755);
  // The widget's data is a registry path: in "Software\\Demo\\Tool" the last part names the value
  // and the rest the key.
  ASSERT_TRUE(Installer::SRegSaveString("Software\\Demo", "Tool", Installer::kRegistryRootLocalMachine,
                                        (temp.Path() + "/boot/Tool.sh").c_str()));
  ui.SetCurrentPage("Tools.xml");
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kLaunchAppAndWait, "Software\\Demo\\Tool")));
  EXPECT_EQ(ui.PendingCommands(), 1);
  EXPECT_EQ(commands.calls, Calls{});
  // The program's end posts the reload; only once it has run may commands go on.
  ASSERT_TRUE(commands.RunPosted(10000));
  EXPECT_EQ(ui.PendingCommands(), 0);
  EXPECT_EQ(ui.CurrentPage(), "Tools.xml");

  // No stored path: the page is reloaded, nothing is launched and nothing held.
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kLaunchAppAndWait, "Software\\Demo\\Missing")));
  EXPECT_EQ(ui.PendingCommands(), 0);
  // Drops the stored path, so that other tests do not find it.
  Installer::Registry::Testing::DiscardTables();
}

TEST_F(WidgetCommands, CheckBoxesSlidesAndQuits) {
  // The condition is the part after the slash: "Options/Music" switches "Music".
  Widget* box = Button(WidgetType::kCheckBox, "Options/Music");
  box->image = Picture();
  box->image_selected = Picture();
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*box));
  EXPECT_TRUE(Installer::TheConditions.IsSet("Music"));
  EXPECT_EQ(box->current_image, box->image_selected);
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*box));
  EXPECT_FALSE(Installer::TheConditions.IsSet("Music"));
  EXPECT_EQ(box->current_image, box->image);
  // Switching on and off again ends where it began, but the change marks stay set.
  EXPECT_TRUE(Installer::TheConditions.IsSet("MusicHasChanged"));
  EXPECT_TRUE(Installer::TheConditions.IsSet("OptionsChanged"));

  // No slideshow: nothing.
  commands.calls.clear();
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kNextSlide)));
  EXPECT_EQ(commands.calls, Calls{});

  auto show = Make(WidgetType::kSlideshow);
  show->slides = {Picture(), Picture(), Picture()};
  Widget* slideshow = Add(std::move(show));
  ASSERT_EQ(ui.GetSlideshowWidget(), slideshow);
  Widget* next = Button(WidgetType::kNextSlide);
  Widget* prev = Button(WidgetType::kPrevSlide);
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*prev));  // first slide, no loop
  EXPECT_EQ(slideshow->current_slide, 0);
  EXPECT_EQ(commands.calls, Calls{});
  slideshow->loop_slideshow = true;
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*prev));
  // Three slides have the indexes 0 to 2. With looping on, going back from 0 gives 2 and going on
  // from 2 gives 0; with looping off, the next step gives 1.
  EXPECT_EQ(slideshow->current_slide, 2);
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*next));
  EXPECT_EQ(slideshow->current_slide, 0);
  slideshow->loop_slideshow = false;
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*next));
  EXPECT_EQ(slideshow->current_slide, 1);
  // One call for each of the three moves; the step back that was refused at the first slide made
  // none.
  EXPECT_EQ(commands.calls.size(), 3u);

  // The sound button plays nothing; close while idle quits; minimise goes through the view.
  commands.calls.clear();
  Widget* sound = Button(WidgetType::kSystemButton);
  sound->command = kCommandToggleSound;
  Widget* close = Button(WidgetType::kSystemButton);
  close->command = kCommandClose;
  Widget* minimise = Button(WidgetType::kSystemButton);
  minimise->command = kCommandMinimise;
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*sound));
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*close));
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*minimise));
  // The toggle calls only the mute. Close plays its sound and then quits. The last sound is the
  // minimise button's, whose real effect shows in the view's count.
  EXPECT_EQ(commands.calls,
            (Calls{"mute", "sound Audio\\ExternalLink.wav", "quit", "sound Audio\\ExternalLink.wav"}));
  EXPECT_EQ(view.Minimised(), 1);
}

TEST_F(WidgetCommands, CancelInstallAsksOnceAndStopsOnlyOnStop) {
  Widget* cancel = Button(WidgetType::kCancelInstall);
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  engine.SetBusy(true);
  commands.answer = 2;  // resume
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*cancel));
  EXPECT_FALSE(engine.IsStopRequested());
  commands.answer = 1;
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*cancel));
  EXPECT_TRUE(engine.IsStopRequested());
  // Resume accounts for two calls, the sound and the sheet; stop for three, the sound, the sheet
  // and the quit.
  ASSERT_EQ(commands.calls.size(), 5u);
  EXPECT_EQ(commands.calls.back(), "quit");
  // After the stop: nothing, not even the sound.
  commands.calls.clear();
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*cancel));
  EXPECT_EQ(commands.calls, Calls{});
}

// Once the install is complete, a page that keeps its cancel button (redirectAfterInstall="0")
// makes it the way on: it starts the program its data names and quits, and asks nothing.
TEST_F(WidgetCommands, CancelInstallAfterTheInstallCompletedLaunchesItsProgramAndQuits) {
  // The game: a program that outlives nothing of the test.
  ASSERT_TRUE(Installer::SRegSaveString("Software\\Demo", "Game", Installer::kRegistryRootLocalMachine, "/bin/true"));
  // This condition, together with the page's redirect flag being false, turns the cancel button
  // into a launch button.
  Installer::TheConditions.SetCondition("InstallComplete", true);
  auto made = Make(WidgetType::kCancelInstall);
  made->data = "Software\\Demo\\Game";
  made->redirectAfterInstall = false;
  Widget* cancel = Add(std::move(made));
  ui.SetCurrentPage("Complete.xml");
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*cancel));
  // The sound differs from the one the stop question uses, and no sheet is shown.
  EXPECT_EQ(commands.calls, (Calls{"sound Audio\\PageLink.wav", "quit"}));
  EXPECT_FALSE(Installer::GetInstallerEngine().IsStopRequested());

  // Nothing to start: the page again, and no quit.
  commands.calls.clear();
  const uint64_t cleared = ui.ClearCount();
  cancel->data = "Software\\Demo\\Missing";
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*cancel));  // the reload takes the widget
  EXPECT_EQ(commands.calls, (Calls{"sound Audio\\PageLink.wav"}));
  // The clear count is compared because the page looks empty either way; the widget is deleted by
  // the reload and may not be read again.
  EXPECT_EQ(ui.ClearCount(), cleared + 1);

  // A page that gives the button over to the completion page (the default) still asks to stop.
  commands.calls.clear();
  commands.answer = 2;  // resume
  // Button leaves redirectAfterInstall at its default, so adding this widget also changes the
  // page's flag back, and the same data now leads to the question.
  Widget* asking = Button(WidgetType::kCancelInstall, "Software\\Demo\\Game");
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*asking));
  ASSERT_EQ(commands.calls.size(), 2u);
  EXPECT_EQ(commands.calls[0], "sound Audio\\ExternalLink.wav");
  EXPECT_EQ(commands.calls[1].rfind("sheet ", 0), 0u) << commands.calls[1];
  Installer::TheConditions.SetCondition("InstallComplete", false);
  Installer::Registry::Testing::DiscardTables();
}

TEST_F(WidgetCommands, OnlyShowEulaPlaysTheLicenceSound) {
  WriteFile("data/EULA.html", "<p>terms</p>");
  // As if the UI data were unpacked: the sheet starts no unpack thread.
  Installer::GetInstallerEngine().SetUnpackState(Installer::EngineService::kUnpackFinished);
  // Both licence commands show the same sheet and hold a command while it is up; only kShowEula
  // plays a sound first.
  EXPECT_FALSE(ui.ExecuteWidgetCommand(*Button(WidgetType::kShowEula2, "", "Next.xml")));
  EXPECT_EQ(commands.calls, Calls{"licence sheet"});
  EXPECT_EQ(commands.pendingWhileUp, 1);
  commands.calls.clear();
  EXPECT_FALSE(ui.ExecuteWidgetCommand(*Button(WidgetType::kShowEula, "", "Next.xml")));
  EXPECT_EQ(commands.calls, (Calls{"sound Audio\\Eula.wav", "licence sheet"}));
  EXPECT_EQ(ui.PendingCommands(), 0);
  EXPECT_EQ(ui.EulaNextPage(), "Next.xml");
  Installer::GetInstallerEngine().SetUnpackState(0);
  // The unpack state and the agreement belong to the global engine, so both are put back.
  Installer::GetInstallerEngine().SetEULAAgreed(false);
}

TEST_F(WidgetCommands, TheFolderSheetEndsItsCommandWhateverTheUserDoes) {
  Widget* choose = Button(WidgetType::kChooseFolder, "", "After.xml");
  EXPECT_FALSE(ui.ExecuteWidgetCommand(*choose));  // cancelled
  EXPECT_EQ(commands.pendingWhileUp, 1);
  EXPECT_EQ(ui.PendingCommands(), 0);
  EXPECT_EQ(ui.EulaNextPage(), "After.xml");
  // The second round has to start without a stop request left over from the first.
  Installer::GetInstallerEngine().ClearStopRequest();

  commands.folder = temp.Path() + "/data/";
  // Reset, so that the 1 read below must come from the second sheet.
  commands.pendingWhileUp = -1;
  EXPECT_FALSE(ui.ExecuteWidgetCommand(*choose));
  EXPECT_EQ(commands.pendingWhileUp, 1);
  EXPECT_EQ(ui.PendingCommands(), 0);
  // Commands work again.
  commands.calls.clear();
  EXPECT_TRUE(ui.ExecuteWidgetCommand(*Button(WidgetType::kExitButton)));
  EXPECT_EQ(commands.calls, (Calls{"sound Audio\\PageLink.wav", "quit"}));
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
