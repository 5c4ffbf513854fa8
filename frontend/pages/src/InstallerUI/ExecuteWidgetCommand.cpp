// The widget commands: what a click or a hotkey on an interactive widget does. Every failure is
// shown here, in a sheet with the single button "{OK}"; the caller only learns whether the key
// handler should refresh the widget states.
//
// A page is outside input, so the addresses and names its widgets hold are checked before they
// reach the desktop: url_link opens only web and mail addresses, and the data names of file_link
// and launch_app_bootstrap_and_quit never leave the installer's data or the bootstrap folder.
#include <cstdint>
#include <cstring>
#include <string>

#include "Corvanta/File.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/View.h"
#include "Corvanta/Installer/Engine/DataUnpacking.h"
#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Desktop.h"
#include "Corvanta/Process.h"
#include "Corvanta/String.h"
#include "PageParser/InstallerPageParser.h"
#include "PageParser/PageNames.h"

namespace Corvanta::Frontend {

using Installer::FormatLocalizedString;
using Installer::InstallerStatus;

namespace {

// The result is dropped, so a sound that cannot play does not hold up the command.
void PlayClick(const char* sound) { (void)Installer::SoundPlayNamed(sound, false, 40); }

void ShowFailure(const InstallerStatus& status, const char* title) {
  const std::string heading = Installer::InstallerLocalization.Expand(title);  // a text, not a format
  const std::string ok = FormatLocalizedString("{OK}");
  (void)Installer::ShowMessages({status}, heading.c_str(), ok.c_str(), nullptr, 1);  // one button
}

// Addresses a page may hand to the desktop.
bool IsOpenableAddress(const std::string& address) { return Platform::IsWebOrMailAddress(address.c_str()); }

// A page shown by install_again_button or page_link: a failure is shown, then the install stops
// or the first page comes back.
void ShowPage(const std::string& page) {
  // The resolved path is not needed, only the status: an error here skips LoadPage and is the one
  // shown.
  InstallerStatus status;
  (void)Installer::ResolveDataPath(page.c_str(), status, true);
  if (status.level < InstallerStatus::kError) status = Installer::LoadPage(page.c_str());
  // A warning still counts as loaded here, unlike in ShowOptionalPage.
  if (status.level < InstallerStatus::kError) {
    PlayClick("Audio\\PageLink.wav");
    return;
  }
  ShowFailure(status, "{UnableToLoadData}");
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  if (engine.IsInstallRunning())
    engine.Stop();
  else
    (void)Installer::LoadPage("InstallerPage.xml");  // its own failure is not reported
}

// The page a command shows afterwards; false when it did not load (a warning counts).
bool ShowOptionalPage(const std::string& page) {
  // No page named is a success, so a command without a next page simply carries on.
  if (page.empty()) return true;
  const InstallerStatus status = Installer::LoadPage(page.c_str());
  if (status.level < InstallerStatus::kWarning) return true;
  ShowFailure(status, "{UnableToLoadData}");
  return false;
}

void ShowCouldNotStart(const std::string& path) {
  const std::string posix = Installer::PathToPosix(path);
  ShowFailure(InstallerStatus(InstallerStatus::kError, FormatLocalizedString("{CouldntOpenFile%s}", posix.c_str()),
                              {InstallerStatus::kActionDefaultError, {}}),
              "{UnableToLoadData}");
}

// The message names data, while path only supplies the extension for the hint. An extension of pdf
// looks up BrokenExtensionHintPDF; if the localization has no such text, the message goes out
// without a hint.
void ShowCouldNotOpenFile(const std::string& data, const std::string& path) {
  std::string hint;
  const std::string extension = Corvanta::String::GetExtension(path.c_str());
  if (!extension.empty()) {
    const std::string key = "BrokenExtensionHint" + Installer::StringToUpper(extension);
    if (Installer::InstallerLocalization.HasSymbol(key.c_str())) hint = Installer::InstallerLocalization.Expand(("{" + key + "}").c_str());
  }
  const std::string posix = Installer::PathToPosix(data);
  const std::string text = FormatLocalizedString("{CouldntOpenFile%s} ", posix.c_str()) + hint;
  ShowFailure(InstallerStatus(InstallerStatus::kWarning, text, InstallerStatus::NoAction), "{UnableToLoadData}");
}

// Handed to Process::Launch as the callback for the launched program's end. The argument is the
// InstallerUI itself, which must therefore outlive the wait. The reload is only passed on to the
// main thread, and the pending command ends there, after the new page stands.
uint32_t EndLaunchWait(uintptr_t argument) {
  reinterpret_cast<InstallerUI*>(argument)->ReloadPageAfterLaunch();
  return 0;
}

}  // namespace

// Runs one command from start to end, including its sounds and failure sheets. A true result asks
// for the widget states to be refreshed; commands that go to another page, start the install or
// open the folder or licence sheet return false.
bool InstallerUI::ExecuteWidgetCommand(Widget& widget) {
  // While a launched program, the folder sheet or the licence sheet is pending, other commands are
  // dropped, so a second click cannot start the same thing twice.
  if (PendingCommands() != 0) return true;
  (void)StoreEditBoxValues();
  Installer::Conditions& conditions = Installer::TheConditions;
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();

  switch (widget.type) {
    case WidgetType::kLaunchAppAndQuit:
      LaunchAppAndQuit(widget.data, widget.options);
      return true;

    case WidgetType::kLaunchAppBootstrapAndQuit: {
      // Without a bootstrap folder the name alone would be found in the working folder.
      const std::string folder = Installer::GetBootstrapPath();
      // Nothing to start is not reported as a failure: the page is built again, after the
      // installed product has been detected anew.
      if (folder.empty() || widget.data.empty()) {
        ReloadPage();
        return true;
      }
      // The two are joined as they are, with no separator put between them.
      const std::string path = folder + widget.data;
      // The page names a program of the bootstrap folder, never one outside it.
      if (!Internal::LeavesProductData(widget.data) && Process::Launch(path.c_str(), nullptr, 0, 1, nullptr))
        Installer::InstallerRequestQuit();
      else
        ShowCouldNotStart(path);
      return true;
    }

    case WidgetType::kLaunchAppAndWait: {
      // The widget holds a registry spec, not a path. If it yields nothing, the page is reloaded
      // and no message appears.
      const std::string path = Installer::ReadRegistryPathFromSpec(widget.data.c_str(), 4);  // Local Machine
      if (path.empty()) {
        ReloadPage();
        return true;
      }
      int32_t processId = 0;
      // Raised first: the program may end, and its watch lower the count, before Launch returns.
      BeginPendingCommand();
      // Each raise needs exactly one lowering. After a successful launch it comes from
      // EndLaunchWait by way of the reload on the main thread; after a failed one no reload
      // follows, so it is done here, or the page would take no more commands.
      if (!Process::Launch(path.c_str(), EndLaunchWait, reinterpret_cast<uintptr_t>(this), 1, &processId)) {
        EndPendingCommand();
        ShowCouldNotStart(path);
      }
      return true;
    }

    case WidgetType::kBeginInstall: {
      // AddWidget sets this when the folder check refused the install folder, so the click does
      // nothing.
      if (widget.interaction_state == kInteractionDisabled) return true;
      // Unlike in PlayClick the result counts: an error ends the command before the page changes
      // or the install starts.
      if (Installer::SoundPlayNamed("Audio\\BeginInstall.wav", false, 40).level >= InstallerStatus::kError) return false;
      std::string options = widget.data;
      // The chosen radio options are appended to the widget's own, without their group names. With
      // data "A" and selections "" and "B" the result is "A,B"; the empty one leaves no stray
      // comma.
      for (const auto& [group, option] : radioSelections_.InSlotOrder()) {
        if (option.empty()) continue;
        if (!options.empty()) options += ',';
        options += option;
      }
      // The next page has to stand before the install starts, and even a warning from loading it
      // keeps the install from starting. The options are already in a local string, independent of
      // the old page's widgets.
      if (!ShowOptionalPage(widget.next_page)) return false;
      Internal::StartInstallFromPage(options);
      return false;
    }

    case WidgetType::kInstallAgainButton:
      if (widget.next_page.empty()) return true;
      // The conditions and the detection come before ShowPage, so they are up to date when the
      // page loads.
      conditions.SetOneTimeCondition("InstallAgainButtonClicked", true);
      Installer::DetectInstalledProduct(conditions);
      conditions.SetCondition("OptionsChanged", true);
      ShowPage(widget.next_page);
      return false;

    case WidgetType::kPageLink:
      if (widget.data.empty()) return true;
      ShowPage(widget.data);
      return false;

    case WidgetType::kUrlLink:
      // The check comes first, so a refused address never reaches the desktop. Refused and failed
      // addresses give the same warning, and the next page is shown in either case.
      if (IsOpenableAddress(widget.data) && Platform::OpenAddress(widget.data.c_str())) {
        PlayClick("Audio\\ExternalLink.wav");
      } else {
        ShowFailure(InstallerStatus(InstallerStatus::kWarning,
                                    FormatLocalizedString("{CouldntOpenURL%s}", widget.data.c_str()),
                                    InstallerStatus::NoAction),
                    "{UnableToOpenURL}");
      }
      (void)ShowOptionalPage(widget.next_page);
      return true;

    case WidgetType::kFileLink: {
      // The linked files must be unpacked before the name is resolved and looked for on disk. An
      // error here ends the command without going to the next page.
      const InstallerStatus unpacked = Installer::UnpackInstallCDFolder("ExternalLinks", Installer::kUIArchivePreload, 0);
      if (unpacked.level >= InstallerStatus::kError) {
        ShowFailure(unpacked, "{UnableToLoadData}");
        return true;
      }
      // A name that leaves the installer's data is never resolved, so nothing outside it opens.
      std::string path;
      if (!Internal::LeavesProductData(widget.data)) {
        InstallerStatus status;
        path = Installer::ResolveDataPath(widget.data.c_str(), status, true);
      }
      bool opened = false;
      // The status from resolving is not consulted: a refused name left the path empty, and a file
      // type of 0 fails as well.
      if (!path.empty() && File::GetFileType(path.c_str()) != 0) {
        const std::string address = Installer::URLEscape("file://" + Installer::StringReplaceChar(path, '\\', '/'));
        opened = Platform::OpenAddress(address.c_str());
      }
      if (opened)
        PlayClick("Audio\\ExternalLink.wav");
      else
        ShowCouldNotOpenFile(widget.data, path.empty() ? widget.data : path);
      (void)ShowOptionalPage(widget.next_page);
      return true;
    }

    case WidgetType::kRadioButton: {
      // The data reads group/option: "Edition/Full" stores Full as the choice of group Edition,
      // which begin_install later collects.
      const std::string group = Installer::StringGetField(widget.data.c_str(), '/', 0);
      const std::string option = Installer::StringGetField(widget.data.c_str(), '/', 1);
      SetRadioSelection(group.c_str(), option.c_str());
      PlayClick("Audio\\PageLink.wav");
      // Must follow the stored selection, from which the radio widgets are brought into line.
      SyncRadioWidgets();
      return true;
    }

    case WidgetType::kCheckBox: {
      const std::string name = Installer::StringGetField(widget.data.c_str(), '/', 1);
      PlayClick("Audio\\PageLink.wav");
      // Flipped first, because the image and the condition below both take the new value.
      widget.selected = !widget.selected;
      widget.current_image = widget.selected ? widget.image_selected : widget.image;
      conditions.SetCondition(name.c_str(), widget.selected);
      conditions.SetChanged(name);
      conditions.SetCondition("OptionsChanged", true);
      InvalidateWidget(&widget);
      return true;
    }

    case WidgetType::kExitButton:
      PlayClick("Audio\\PageLink.wav");
      Installer::InstallerRequestQuit();
      return true;

    case WidgetType::kCancelInstall:
      // Once the install is complete the same button launches the program and quits, unless the
      // page asked for a redirect; RecordRole copied that wish from the widget.
      if (!redirectAfterInstall_ && conditions.IsSet("InstallComplete")) {
        LaunchAppAndQuit(widget.data, widget.options);
        return true;
      }
      if (engine.IsStopRequested()) return true;
      PlayClick("Audio\\ExternalLink.wav");
      // Only 1 means stop. ShowCancelDialog returns 0 without asking while an error sheet is open,
      // so the click then changes nothing.
      if (ShowCancelDialog() == 1) {
        engine.Stop();
        Installer::InstallerRequestQuit();
      }
      return true;

    case WidgetType::kSystemButton:
      // Returns before the click sound that the other system buttons play.
      if (widget.command == kCommandToggleSound) {
        Installer::SoundToggleMute();
        return true;
      }
      PlayClick("Audio\\ExternalLink.wav");
      if (widget.command == kCommandMinimise) {
        if (view_) view_->Minimise();
      } else if (widget.command == kCommandClose) {
        // The question is asked only while an install runs that nobody has stopped yet; otherwise
        // closing quits at once.
        if (engine.IsInstallRunning() && !engine.IsStopRequested()) {
          if (ShowCancelDialog() == 1) {
            engine.Stop();
            Installer::InstallerRequestQuit();
          }
        } else {
          Installer::InstallerRequestQuit();
        }
      }
      return true;

    case WidgetType::kPrevSlide:
    case WidgetType::kNextSlide: {
      if (!slideshow_ || slideshow_->slides.empty()) return true;
      const int32_t n = int32_t(slideshow_->slides.size());
      const int32_t i = slideshow_->current_slide;
      int32_t step;
      // At either end a looping show jumps to the other end, and one that does not loop stays put.
      // With 5 slides, back from 0 is a step of 4 and forward from 4 a step of -4, so the index
      // stays within 0 to 4. A single looping slide gets a step of 0.
      if (widget.type == WidgetType::kPrevSlide) {
        if (i == 0 && !slideshow_->loop_slideshow) return true;
        step = i == 0 ? n - 1 : -1;
      } else {
        if (i == n - 1 && !slideshow_->loop_slideshow) return true;
        step = i == n - 1 ? 1 - n : 1;
      }
      PlayClick("Audio\\PageLink.wav");
      StepSlideshow(step, PageTime());
      return true;
    }

    case WidgetType::kChooseFolder:
    case WidgetType::kBrowseFolder:
      PlayClick("Audio\\PageLink.wav");
      // Set before the sheet opens, and only for browsing; choosing a folder leaves the condition
      // as it was.
      if (widget.type == WidgetType::kBrowseFolder) conditions.SetCondition("FindInstall", true);
      // The same member that ShowEULA fills, so the page to show next outlives this widget.
      eulaNextPage_ = widget.next_page;
      BeginPendingCommand();  // the sheet's end lowers it, whatever the user does
      Installer::ChooseInstallFolder(true);
      return false;

    case WidgetType::kShowEula:
    case WidgetType::kShowEula2: {
      if (widget.type == WidgetType::kShowEula) PlayClick("Audio\\Eula.wav");
      // ShowEULA raises and lowers the pending count itself and forgets the next page on an error,
      // so only the message is left to do here.
      const InstallerStatus result = ShowEULA(widget.next_page);
      if (result.level >= InstallerStatus::kError) ShowFailure(result, "{UnableToLoadData}");
      return false;
    }

    default:
      return true;  // no command
  }
}

}  // namespace Corvanta::Frontend
