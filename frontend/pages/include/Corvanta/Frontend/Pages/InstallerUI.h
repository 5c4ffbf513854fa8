// InstallerUI: the page runtime, the living page. It owns the widgets of the page that is shown,
// knows which widget plays which role (progress bar, cancel button, slideshow ...), and advances
// their on-load pictures, fades, slideshows, queued sounds and delayed launches at every tick of
// the view (60 a second). It works out each widget's visual and interaction state as the user
// hovers and presses, finds the widget under a point or answering a key, and marks widgets for
// redrawing together with everything that overlaps them. It also guards the page: while the
// pending-command count is not 0 (a launched program or a sheet opened from the page is still
// up) no widget gets hover feedback and the widget commands do nothing.
//
// The page's parser fills it (ClearPage, AddWidget ..., SetCurrentPage); the view ticks it, asks
// it for hover and hits and draws what it marks dirty; the engine reaches it through the bridge
// (PageBridge.h). The program has one (GetInstallerUI); tests make their own.
//
// Threads: the runtime belongs to the main thread. Other threads may only change the
// pending-command count (BeginPendingCommand, EndPendingCommand, FolderAccepted), ask for a page
// (RequestPage) and end a launched program's wait (ReloadPageAfterLaunch).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/HitMask.h"
#include "Corvanta/Frontend/Pages/RadioSelections.h"
#include "Corvanta/Frontend/Pages/Widget.h"
#include "Corvanta/Frontend/Resources/Geometry.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Lock.h"

namespace Corvanta::Frontend {

class Cursor;
class Font;
class Image;
class NativeControl;
class View;

// A sound action of a sound_play or sound_stop widget, run at the next tick.
struct QueuedSound {
  enum Kind : uint32_t { kPlay = 0, kStop = 1 };
  uint32_t kind = kPlay;
  int32_t fadein_delay = 0;
  int32_t fadeout_delay = 0;
  int32_t start_volume = 100;
  int32_t volume = 100;
  int32_t end_volume = 100;
  int32_t fadein_duration = 0;
  int32_t fadeout_duration = 0;
  bool loop = false;
  bool play_global = false;
  std::string file;  // the resolved sound file
};

class InstallerUI {
 public:
  // An empty page, no view, the count at 0, redirectAfterInstall set.
  InstallerUI();
  // Answers every waiting page request (ProcessPageRequests with abort), then ClearPage.
  ~InstallerUI();
  InstallerUI(const InstallerUI&) = delete;
  InstallerUI& operator=(const InstallerUI&) = delete;

  // The view it draws into and sets cursors on (not owned); null: none, every view call is left out.
  void SetView(View* view) { view_ = view; }
  View* GetView() const { return view_; }

  // --- Building a page (the parser clears, adds, sets the page attributes, then SetCurrentPage).
  // Deletes every widget (each list from its last widget to its first), sets the role pointers and
  // the pressed widget to null, releases the backdrop, forgets the delayed launch and deletes the
  // hit mask. The radio selections, the pending count, the sound queue, the pending page and the
  // licence step's next page stay. Counts the clear (ClearCount).
  void ClearPage();
  // Takes the widget into the page (drawn above the ones before it), gives it its first state and
  // records its role; a null widget is ignored.
  void AddWidget(std::unique_ptr<Widget> widget);
  // A slide of the page's slideshow: kept, never drawn or hit-tested itself.
  void AddSlideWidget(std::unique_ptr<Widget> widget);
  // The page's backdrop (acquired by the caller; the runtime gives it back with the page). The
  // window takes its size, or 640 x 480 for null, when it changes. Always asks for a full redraw.
  void SetBackdrop(Image* acquired);
  // Gives the backdrop back (the parser does before it reads a new one).
  void ReleaseBackdrop();
  // The page's cursor (borrowed); null keeps the one set. Always asks for a full redraw.
  void SetPageCursor(Cursor* cursor);
  // A page to load at the next tick, before anything of this one is animated.
  void SetPendingPage(const std::string& page) { pendingPage_ = page; }
  // The program to launch at `delay` seconds of page time; with quit the installer quits at the
  // larger of the two delays.
  void SetDelayedLaunch(const std::string& program, const std::string& arguments, int32_t delay, int32_t quitDelay,
                        bool quit);
  // The page's window mask, owned from now on (an earlier one is deleted).
  void SetHitMask(std::unique_ptr<HitMask> mask);
  // The group's option (groups ignore case, options do not); survives page changes.
  void SetRadioSelection(const char* group, const char* option);
  std::string GetRadioSelection(const char* group) const;
  // Completes the page switch: radio buttons from their groups, the slide text bound to the
  // slideshow's current text picture, the page's name and clock, a full redraw asked for, and mouse
  // events made before now dropped by the view.
  void SetCurrentPage(const char* pageFile);

  // --- The view and the widget commands.
  // Runs the command of the widget (of the page now shown) that was clicked or whose hotkey was
  // typed; nothing while a command is pending. Failures are shown here. True unless the command
  // opened a page or a sheet, or started an install: the key handler refreshes the widget states
  // only on true. Main thread only.
  bool ExecuteWidgetCommand(Widget& widget);
  // One step of the page clock: a pending page or page request is loaded (and nothing else
  // happens), else the widgets are animated (unless the frame limiter or a progress sheet says
  // no), queued sounds are played and delayed launches run. True when the widgets were animated.
  bool Tick();
  // Shows the next (+1) or previous (-1) slide; nothing past either end or without a slideshow.
  // t is the page time in seconds. Invalidating is the caller's.
  void StepSlideshow(int32_t step, float t);
  // Parses the current page again (after DetectInstalledProduct); a result of ERROR or worse is
  // shown ("{UnableToLoadData}", "{OK}").
  void ReloadPage();
  // The end of a launched program's wait (any thread): the reload and the end of its pending
  // command are posted to the main thread without waiting, and the count is lowered there after
  // the reload, so that the page takes no command before the new one stands.
  void ReloadPageAfterLaunch();
  // Asks whether to stop the install: 1 stop, 2 resume; 0 (nothing asked) while an error sheet is up.
  int32_t ShowCancelDialog();
  // The licence sheet of a page command: the count is raised while the sheet is up and lowered
  // when it has closed, whatever its answer; a result of ERROR or worse (no sheet) is returned
  // for the caller to show, and forgets nextPage.
  Installer::InstallerStatus ShowEULA(const std::string& nextPage);
  // Renews the label of every static_text bound to a localisation symbol.
  void RefreshBoundTexts();

  // --- The engine (through the bridge). Index 0 is a role's widget, 1 its replacement.
  Widget* GetProgressTextWidget(int32_t index) const { return Role(progressText_, index); }
  Widget* GetPercentTextWidget(int32_t index) const { return Role(percentText_, index); }
  Widget* GetCancelInstallWidget() const { return cancelInstall_; }
  Widget* GetSlideshowWidget() const { return slideshow_; }
  bool IsRedirectAfterInstall() const { return redirectAfterInstall_; }
  // The bar's value (0 to 1), redrawn; nothing when the page has no such bar.
  void SetProgressValue(float value, int32_t index);
  // The bar's fraction, only when it grows: the bar never moves back.
  void SetProgressFraction(float fraction, int32_t index);
  // The installing_text to its busy state (7) or back to normal.
  void SetBusy(bool busy);
  // Invisible from now on (alpha 0), redrawn.
  void HideWidget(Widget* widget);
  // The widget's text: the value, or the format filled with it (FormatLocalizedString) when the
  // format is not empty, fitted to maxPixelWidth and laid out again. Without force a change less
  // than 100 ms after the widget's last one is skipped. A text that cannot be fitted leaves the
  // old one.
  void SetWidgetText(Widget* widget, const std::string& value, const std::string& format, bool force);
  // Handles the queued page requests: every requester is answered, only the newest page is loaded
  // (its requester after the load). With abort nothing is loaded and no later request is taken.
  // True when there were any.
  bool ProcessPageRequests(bool abort);
  // Asks for a page from another thread: done (may be null) is signalled once the request has
  // been handled. After the abort the request is answered at once and false returned.
  bool RequestPage(const std::string& page, Lock::Event* done);

  // --- The pending-command count (any thread; atomic).
  void BeginPendingCommand() { pendingCommands_.fetch_add(1, std::memory_order_acq_rel); }
  // One less, never below 0.
  void EndPendingCommand();
  // The folder sheet accepted its folder: the same as EndPendingCommand.
  void FolderAccepted() { EndPendingCommand(); }
  int32_t PendingCommands() const { return pendingCommands_.load(std::memory_order_acquire); }

  // --- The sound system and shutdown. Mute (pause) or unmute (resume) the slide text's and the
  // slideshow's text pictures, then show the sound button's state at once.
  void PauseMovies();
  void ResumeMovies();
  // Stops the slideshow's current picture and its text picture (shutdown).
  void StopSlideshowMovie();

  // --- States, hover and hit testing.
  // Sets the visual state, picks its picture and lays the widget out for it.
  void SetWidgetState(Widget* widget, uint32_t state);
  // The hovered widget from the point, and the cursor: the arrow outside the page or while the
  // install thread runs, else the widget's cursor, the page's, or the arrow.
  void UpdateHover(Vector2I point, bool inside);
  // Works out every widget's interaction state with the hovered widget (may be null); pressed is
  // not looked at (the pressed widget is). byKeyboard: the hover came from a key.
  void UpdateWidgetStates(bool pressed, Widget* hovered, bool byKeyboard);
  // The topmost interactive widget whose hit rectangle holds the point; null when none.
  Widget* FindWidgetAt(Vector2I point) const;
  // The widget answering a typed character (27: Escape); null for 0 and when none answers.
  Widget* FindWidgetByHotkey(uint8_t character) const;
  // Marks the widget and everything overlapping it, directly or through others, for redrawing.
  void InvalidateWidget(Widget* widget);
  // Shows every radio button as selected or not from its group's selection.
  void SyncRadioWidgets();
  // Appends, in document order, the widgets whose hit rectangle overlaps r; how many it appended.
  size_t FindWidgetsInRect(const RectI& r, std::vector<Widget*>& found) const;
  // The widget the mouse button went down on (the view sets and clears it).
  Widget* GetPressedWidget() const { return pressedWidget_; }
  void SetPressedWidget(Widget* widget) { pressedWidget_ = widget; }
  // Whether the widget takes part in hits and hotkeys.
  static bool IsInteractive(const Widget& widget);
  // The hit rectangle: clip moved to the top-left of bounds when clip is not empty, else
  // draw_rect when not empty, else bounds.
  static RectI HitRect(const Widget& widget);

  // --- Steps of the tick, for the view, the composition and tests.
  // The page time in seconds.
  float PageTime() const;
  // The widget's opacity at page time t (cancel_install keeps its own; 255 on one processor).
  uint8_t GetFadeAlpha(const Widget& widget, float t) const;
  // The frame limiter: true (and lastFrameMs = now) when a frame interval has passed since
  // lastFrameMs: 33, 66, 100 or 200 ms for 6 or more, 3 to 5, 2, or 1 physical processors.
  bool ShouldDrawFrame(uint64_t& lastFrameMs) const;
  void AnimateWidgets();
  // Moves the slideshow on when its slide has been shown long enough and its pictures finished.
  void AdvanceSlideshow(float t);
  void PlayQueuedSounds();
  void RunDelayedActions();
  // The install folder's check code: 0 usable, else the problem 1 to 7.
  int32_t InstallFolderHasProblem() const;
  // The install thread runs: the engine is busy and has handed its request over. Only the arrow
  // cursor shows then.
  bool IsInstallThreadRunning() const;
  // Takes the processor count once (physical processors); tests inject one (0: the machine's).
  uint32_t CpuCount() const;
  void SetCpuCountForTesting(uint32_t count) { cpuCount_ = count; }
  // Seeds the random order of slideshows (the program seeds it from the machine).
  void SeedRandom(uint32_t seed) { random_.seed(seed); }

  // --- Composition (Compose.cpp, DirtyRects.cpp): the view draws the page by the rectangles that
  // changed. Everything is clipped to the rectangle being composed, so that a translucent widget
  // is never blended twice over pixels that were not drawn afresh under it.
  // Appends the rectangles to redraw, merged: the whole backdrop on a full redraw (the view's whole
  // frame when no backdrop was ever set, 0 x 0 without a view), else each dirty widget's last drawn
  // area and then its bounds.
  void CollectDirtyRects(std::vector<RectI>& out);
  // Merges overlapping rectangles, then neighbours whose union wastes at most a tenth of its area.
  static void MergeRects(std::vector<RectI>& rects);
  // Every widget clean, no full redraw pending.
  void ClearDirty();
  // Draws the page inside r: the backdrop (black without one), then every widget that meets r in
  // document order with its opacity, picture, text, progress layers and edit box.
  void ComposeRect(const RectI& r);
  // One frame of the view: while the install's jobs run the composition's own frame limiter is
  // asked first, and a refused frame collects, draws and clears nothing (every dirty widget keeps
  // its flag and its draw_rect). Otherwise the dirty rectangles are collected, composed and
  // cleared. The rectangles composed go to *composed when given. False when refused.
  bool ComposeFrame(std::vector<RectI>* composed = nullptr);
  // Shortens the text (UTF-8, counted in bytes, cut only between characters) and appends the
  // suffix so that it fits the maximum {width, height}; a text that fits stays as it is. False,
  // the text unchanged, when it is too tall, the width is 0 or less, or even the suffix alone
  // does not fit.
  static bool FitText(Vector2I maximum, Font* font, float size, std::string& text, const char* suffix);
  // Shortens a path by replacing its middle components with "...", keeping a volume's name, a
  // network path's two backslashes and the last component; then as FitText.
  static bool FitPathLabel(Vector2I maximum, Font* font, float size, std::string& path);

  // --- Edit boxes (EditBoxes.cpp): one-line fields of our own over text_entry widgets.
  // Makes the field of a text_entry widget without one, its lower edge on the top of
  // native_control_size; false for any other widget.
  bool CreateEditBox(Widget* widget);
  // Records the field as the widget's; false when the field is there already.
  bool RegisterEditBox(const NativeControl* field, Widget* widget);
  // Forgets the widget's field and lets it go (the widget's destructor calls it).
  void DestroyEditBox(Widget* widget);
  // From slot on, the next used slot's widget; slot becomes the one after it. False at the end.
  bool NextEditBox(int32_t& slot, Widget*& widget) const;
  // Copies every edit box's text into its bound symbol of Symbols (before every command).
  bool StoreEditBoxValues();
  size_t EditBoxCount() const { return editBoxCount_; }
  // HitMask::Contains of the page's mask; false without one.
  bool HitMaskContains(int32_t x, int32_t y) const { return hitMask_ && hitMask_->Contains(x, y); }

  // --- Page preparation and launching (Preparation.cpp, Launch.cpp).
  // Before a page is parsed: fills the page symbols it shows and resets or refreshes the engine
  // for it. ERROR or worse (the file list did not load) keeps the page from being parsed.
  Installer::InstallerStatus PreparePage(const char* page);
  // After a folder page is parsed: the folder sheet when the install folder has a problem.
  void AfterPageLoaded(const char* page);
  // Brings "InstallTargetPath" and the installer state's install folder into line.
  void InstallTargetPath();
  // The page-link sound, the delayed launch cancelled, the launch; then quit, or the page again
  // when nothing was started.
  void LaunchAppAndQuit(const std::string& target, const std::string& arguments);
  // Finds the program through the registry emulation (comma-separated specifications, the first
  // that names a path wins, an empty one ends the search) and starts it with the arguments (one
  // per line), never through a shell. False when nothing was found (silently) or the start
  // failed (the error sheet says so).
  static bool LaunchApplication(const std::string& target, const std::string& arguments);

  // --- What the page holds, for the view, the composition and tests.
  const std::vector<std::unique_ptr<Widget>>& Widgets() const { return widgets_; }
  const std::vector<std::unique_ptr<Widget>>& SlideWidgets() const { return slideWidgets_; }
  // The runtime's own widget that the engine's pointer names; null when it names none of them.
  Widget* FindOwnWidget(const Installer::Widget* widget) const;
  Widget* GetProgressBarWidget(int32_t index) const { return Role(progressBar_, index); }
  Widget* GetInstallingTextWidget() const { return installingText_; }
  Widget* GetXofnTextWidget() const { return xofnText_; }
  Widget* GetCloseButtonWidget() const { return closeButton_; }
  Widget* GetSlideTextWidget() const { return slideText_; }
  Widget* GetSoundToggleButtonWidget() const { return soundToggleButton_; }
  const std::string& CurrentPage() const { return currentPage_; }
  Vector2I BackdropSize() const { return backdropSize_; }
  Image* Backdrop() const { return backdrop_; }
  Cursor* PageCursor() const { return pageCursor_; }
  bool FullRedraw() const { return fullRedraw_; }
  void SetFullRedraw(bool value) { fullRedraw_ = value; }
  uint64_t PageStartTimeMs() const { return pageStartTime_; }
  const std::string& PendingPage() const { return pendingPage_; }
  const std::vector<QueuedSound>& SoundQueue() const { return soundQueue_; }
  HitMask* GetHitMask() const { return hitMask_.get(); }
  const RadioSelections& Radios() const { return radioSelections_; }
  const std::string& EulaNextPage() const { return eulaNextPage_; }
  void SetEulaNextPage(const std::string& page) { eulaNextPage_ = page; }
  const std::string& DelayedLaunch() const { return delayedLaunch_; }
  int32_t LaunchDelay() const { return launchDelay_; }
  int32_t QuitDelay() const { return quitDelay_; }
  bool QuitAfterLaunch() const { return quitAfterLaunch_; }
  // How many times the page has been cleared: a parser that sees it move knows its page went.
  uint64_t ClearCount() const { return clearCount_; }

 private:
  struct PageRequest {
    std::string page;
    Lock::Event* done;
  };
  static Widget* Role(Widget* const (&roles)[2], int32_t index) {
    return index == 0 || index == 1 ? roles[index] : nullptr;
  }
  void RecordRole(Widget* widget);
  void QueueSoundWidget(const Widget& widget);
  uint32_t FirstState(const Widget& widget);
  // Shows the text picture of the slideshow's new slide; with keepMute the old one's mute carries.
  void ShowSlideText(Widget& slideshow, bool keepMute);
  void LoadRequestedPage(const std::string& page);
  // Mute (true) or unmute the slideshow's text pictures, then refresh the sound button.
  void MuteMovies(bool mute);
  // Whether hovering the widget plays the hover sound.
  bool PlaysHoverSound(const Widget& widget) const;
  // The sound system is muted: the sound button shows its second look.
  bool IsSoundMuted() const;
  // Places a vsync widget for now; false when it is not drawn in this composition.
  bool PlaceMovingPicture(Widget& widget);
  void ComposeWidget(Widget& widget, float t);
  struct EditBoxSlot {
    uint32_t hash = 0;  // 0: empty
    const NativeControl* field = nullptr;
    Widget* widget = nullptr;
  };
  size_t ProbeEditBox(const NativeControl* field, uint32_t hash) const;
  void PlaceEditBox(const EditBoxSlot& slot);

  View* view_ = nullptr;
  std::vector<std::unique_ptr<Widget>> widgets_;
  std::vector<std::unique_ptr<Widget>> slideWidgets_;
  Widget* installingText_ = nullptr;
  Widget* progressBar_[2] = {nullptr, nullptr};
  Widget* progressText_[2] = {nullptr, nullptr};
  Widget* percentText_[2] = {nullptr, nullptr};
  Widget* xofnText_ = nullptr;
  Widget* cancelInstall_ = nullptr;
  Widget* closeButton_ = nullptr;
  Widget* slideshow_ = nullptr;
  Widget* slideText_ = nullptr;
  Widget* pressedWidget_ = nullptr;
  Widget* soundToggleButton_ = nullptr;
  RadioSelections radioSelections_;
  std::string currentPage_;
  Vector2I backdropSize_;
  Image* backdrop_ = nullptr;  // acquired
  Cursor* pageCursor_ = nullptr;
  bool fullRedraw_ = false;
  bool redirectAfterInstall_ = true;
  std::atomic<int32_t> pendingCommands_{0};
  uint64_t pageStartTime_ = 0;
  std::vector<QueuedSound> soundQueue_;
  std::string pendingPage_;
  Lock::Mutex mutex_;                    // guards the two below
  std::vector<PageRequest> pageRequests_;  // GUARDED_BY(mutex_)
  bool requestsAborted_ = false;           // GUARDED_BY(mutex_)
  std::unique_ptr<HitMask> hitMask_;
  std::string delayedLaunch_;
  std::string delayedLaunchArguments_;
  int32_t launchDelay_ = 0;
  int32_t quitDelay_ = 0;
  bool quitAfterLaunch_ = false;
  std::string eulaNextPage_;
  uint64_t tickFrameMs_ = 0;     // the tick's frame limiter
  uint64_t composeFrameMs_ = 0;  // the composition's, apart from the tick's
  uint64_t vsyncPauseUntilMs_ = 0;  // shared by every vsync widget
  std::vector<EditBoxSlot> editBoxes_;
  size_t editBoxCount_ = 0;
  mutable uint32_t cpuCount_ = 0;
  uint64_t clearCount_ = 0;
  std::minstd_rand random_;
};

// The program's runtime; it lives until the process ends (ShutdownInstaller clears it).
InstallerUI& GetInstallerUI();

}  // namespace Corvanta::Frontend
