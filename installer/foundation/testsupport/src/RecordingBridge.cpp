/*
 * Stands in for the user interface: each bridge operation first records its call, then answers
 * from a script or with a fixed value. Sheet callbacks run before the sheet call returns, on the
 * caller's thread. Work meant for the main thread is queued by RunOnMainThread and executed by
 * whichever thread calls RunPosted. One mutex guards the record, the scripts and the queue, and
 * one condition variable announces changes to them. The mutex is not recursive, so it is released
 * before any callback or posted function runs.
 */
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"

#include <chrono>

namespace Corvanta::Test {
namespace {

// Building a std::string from null is undefined, so null becomes "". In the record the two look
// the same.
std::string Text(const char* text) { return text ? text : ""; }

// Takes the front answer, or the fallback once the script is used up: {1, 3} with fallback 2 gives
// 1, 3, 2, 2 and so on. The caller must hold mutex_. The fallback must have exactly the element
// type, or T cannot be deduced.
template <class T>
T Next(std::deque<T>& answers, T otherwise) {
  if (answers.empty()) return otherwise;
  T answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace

RecordingBridge::RecordingBridge() : mainThread_(std::this_thread::get_id()) {}

RecordingBridge::~RecordingBridge() {
  // What is still posted runs, so that no record it frees is lost and no poster waits forever.
  RunPosted();
}

void RecordingBridge::ScriptErrorSheets(std::vector<int32_t> answers) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Replaces the script, so answers not yet used are dropped; the other list scripts do the same.
  errorAnswers_.assign(answers.begin(), answers.end());
}
void RecordingBridge::ScriptLicence(std::vector<int32_t> answers) {
  std::lock_guard<std::mutex> hold(mutex_);
  licenceAnswers_.assign(answers.begin(), answers.end());
}
void RecordingBridge::ScriptFolders(std::vector<std::optional<std::string>> answers) {
  std::lock_guard<std::mutex> hold(mutex_);
  folderAnswers_.assign(answers.begin(), answers.end());
}
void RecordingBridge::ScriptDiscs(std::vector<std::string> answers) {
  std::lock_guard<std::mutex> hold(mutex_);
  discAnswers_.assign(answers.begin(), answers.end());
}
void RecordingBridge::ScriptAlreadyRunning(bool running) {
  std::lock_guard<std::mutex> hold(mutex_);
  alreadyRunning_ = running;
}

void RecordingBridge::ScriptMuted(bool muted) {
  std::lock_guard<std::mutex> hold(mutex_);
  muted_ = muted;
}

void RecordingBridge::SetPageHas(Role role, bool present) {
  std::lock_guard<std::mutex> hold(mutex_);
  present_[int(role)] = present;
}

// Gives the address whether or not the page is set to have the widget, so a test can prepare or
// compare it. The array never moves, so no lock is needed.
Installer::Widget* RecordingBridge::WidgetOf(Role role) { return &widgets_[int(role)]; }

// What the widget getters answer with: null unless SetPageHas has turned the role on.
Installer::Widget* RecordingBridge::Present(Role role) {
  std::lock_guard<std::mutex> hold(mutex_);
  return present_[int(role)] ? &widgets_[int(role)] : nullptr;
}

std::string RecordingBridge::RoleName(const Installer::Widget* widget) const {
  // Indexed like widgets_ and present_, so the names must stay in the order of Role, and a new
  // role needs all three to grow.
  static const char* const names[] = {"percent_text", "progress_text", "cancel_install", "slideshow"};
  for (int i = 0; i < 4; ++i)
    if (widget == &widgets_[i]) return names[i];
  return widget ? "unknown widget" : "no widget";
}

// Takes mutex_ itself, so it must not be called with the lock held. The thread is compared on the
// calling thread, which is the one the record is about.
void RecordingBridge::Record(std::string name, std::vector<std::string> texts, int64_t number, double value,
                             bool flag) {
  Call call{std::move(name), std::move(texts), number, value, flag, std::this_thread::get_id() == mainThread_};
  std::lock_guard<std::mutex> hold(mutex_);
  calls_.push_back(std::move(call));
  // This also wakes threads waiting for a post or for its completion; they test their own
  // condition and sleep again.
  changed_.notify_all();
}

std::vector<RecordingBridge::Call> RecordingBridge::Calls() const {
  std::lock_guard<std::mutex> hold(mutex_);
  // A copy, so the caller can walk it while other threads go on recording.
  return calls_;
}

std::vector<RecordingBridge::Call> RecordingBridge::Calls(const std::string& name) const {
  std::vector<Call> named;
  std::lock_guard<std::mutex> hold(mutex_);
  for (const Call& call : calls_)
    if (call.name == name) named.push_back(call);
  return named;
}

void RecordingBridge::ClearCalls() {
  std::lock_guard<std::mutex> hold(mutex_);
  // Only the record is emptied; scripts and queued posts stay.
  calls_.clear();
}

// The call is recorded even when there is no function to run. Without wait it is queued even from
// the main thread; with wait from another thread it blocks until RunPosted has run it.
void RecordingBridge::RunOnMainThread(Installer::ThreadFunction function, void* argument, bool wait) {
  Record("RunOnMainThread", {}, wait ? 1 : 0);
  if (!function) return;
  // Queued, this call would wait for a RunPosted that its own blocked thread is expected to make.
  // It runs at once instead, ahead of anything already in the queue.
  if (wait && std::this_thread::get_id() == mainThread_) {
    function(argument);
    return;
  }
  Post post{function, argument, wait};
  // A waiting poster stays in this function until the post has run, so the post can live on its
  // stack. Otherwise this frame is gone by then, so the post is on the heap and RunPosted deletes
  // it.
  Post* queued = wait ? &post : new Post(post);
  std::unique_lock<std::mutex> lock(mutex_);
  posts_.push_back(queued);
  changed_.notify_all();
  // The wait releases the mutex, which RunPosted needs to take the post and to set ran.
  if (wait) changed_.wait(lock, [&] { return post.ran; });
}

// Takes one post at a time and looks at the queue again after each, so posts added by a running
// function are run and counted too.
size_t RecordingBridge::RunPosted() {
  size_t count = 0;
  for (;;) {
    Post* post;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (posts_.empty()) return count;
      post = posts_.front();
      posts_.pop_front();
    }
    // Run without the lock: the function may call the bridge, and Record would otherwise deadlock.
    post->function(post->argument);
    ++count;
    std::lock_guard<std::mutex> hold(mutex_);
    if (post->wait) {
      // Once the lock is released the poster may return and its stack record vanish, so nothing
      // may touch the post after this block.
      post->ran = true;  // the poster owns the record and wakes now
      changed_.notify_all();
    } else {
      delete post;
    }
  }
}

// Returns at once if something is already queued. It runs nothing; that is left to RunPosted.
bool RecordingBridge::WaitForPost(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !posts_.empty(); });
}

void RecordingBridge::BeginThread(Installer::ThreadFunction function, void* argument) {
  // Recorded before the thread starts, so it stands ahead of any call the new thread makes.
  Record("BeginThread");
  Installer::Bridge::BeginThread(function, argument);
}

// The texts are the heading, the two buttons and then one message per result, so result i is at
// index 3 + i. The flag tells whether a second button was given, which the text alone cannot show
// for null.
int32_t RecordingBridge::ShowErrorSheet(const std::vector<Installer::InstallerStatus>& results, const char* heading,
                                        const char* button1, const char* button2) {
  std::vector<std::string> texts{Text(heading), Text(button1), Text(button2)};
  for (const Installer::InstallerStatus& status : results) texts.push_back(status.message);
  Record("ShowErrorSheet", texts, int64_t(results.size()), 0.0, button2 != nullptr);
  std::lock_guard<std::mutex> hold(mutex_);
  return Next(errorAnswers_, 2);
}

void RecordingBridge::CancelErrorDialog() { Record("CancelErrorDialog"); }

std::string RecordingBridge::RequestCD(const char* volumeName, const char* checkFile, const char* displayName) {
  Record("RequestCD", {Text(volumeName), Text(checkFile), Text(displayName)});
  std::lock_guard<std::mutex> hold(mutex_);
  return Next(discAnswers_, std::string());
}

// The required bytes take the number, so the folder rule is recorded in the fraction.
void RecordingBridge::ShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                                    uint64_t requiredBytes, int32_t folderRule, Installer::PathSheetCallback callback) {
  Record("ShowPathSheet", {Text(currentFolder), Text(productName), Text(appendFolder)}, int64_t(requiredBytes),
          double(folderRule));
  std::optional<std::string> folder;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    folder = Next(folderAnswers_, std::optional<std::string>());
  }
  // A null folder means cancelled, as does an exhausted script. The strings live only until the
  // callback returns, so a callback that keeps them must copy them.
  if (callback) callback(folder ? folder->c_str() : nullptr, Text(appendFolder).c_str(), true);
}

void RecordingBridge::ShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                                   Installer::RtfSheetCallback callback, bool scrollToEnd) {
  Record("ShowRtfSheet", {Text(documentPath), Text(button1), Text(button2)}, 0, 0.0, scrollToEnd);
  // Fetched in a scope of its own, so that the callback below can call the bridge again.
  int32_t answer;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    answer = Next(licenceAnswers_, 2);
  }
  if (callback) callback(answer);
}

void RecordingBridge::ProgressSheetShow(const char* text) { Record("ProgressSheetShow", {Text(text)}); }
void RecordingBridge::ProgressSheetUpdateBar(float value, const char* patchName) {
  Record("ProgressSheetUpdateBar", {Text(patchName)}, 0, value);
}
void RecordingBridge::ProgressSheetSetMessage(const char* text) { Record("ProgressSheetSetMessage", {Text(text)}); }
void RecordingBridge::ProgressSheetDisableStop() { Record("ProgressSheetDisableStop"); }
void RecordingBridge::ProgressSheetHide() { Record("ProgressSheetHide"); }
void RecordingBridge::SetProgressValue(float value, int32_t index) { Record("SetProgressValue", {}, index, value); }

Installer::Widget* RecordingBridge::GetPercentTextWidget(int32_t index) {
  Record("GetPercentTextWidget", {}, index);
  // Every request is recorded, but only index 0 can have a widget; any other index gives null.
  return index == 0 ? Present(Role::kPercentText) : nullptr;
}

Installer::Widget* RecordingBridge::GetProgressTextWidget(int32_t index) {
  Record("GetProgressTextWidget", {}, index);
  return index == 0 ? Present(Role::kProgressText) : nullptr;
}

void RecordingBridge::SetWidgetText(Installer::Widget* widget, const char* text, const char* format, bool force) {
  // The widget's value is copied at the moment of the call, so later changes to it do not alter
  // the record; no widget gives 0.0.
  Record("SetWidgetText", {RoleName(widget), Text(text), Text(format)}, 0, widget ? widget->value : 0.0, force);
}

void RecordingBridge::SetBusy(bool busy) { Record("SetBusy", {}, 0, 0.0, busy); }
Installer::Widget* RecordingBridge::GetCancelInstallWidget() {
  Record("GetCancelInstallWidget");
  return Present(Role::kCancelInstall);
}
void RecordingBridge::HideWidget(Installer::Widget* widget) { Record("HideWidget", {RoleName(widget)}); }
bool RecordingBridge::IsRedirectAfterInstall() {
  Record("IsRedirectAfterInstall");
  return false;
}
Installer::Widget* RecordingBridge::GetSlideshowWidget() {
  Record("GetSlideshowWidget");
  return Present(Role::kSlideshow);
}
void RecordingBridge::UpdateWidgetStates(int32_t x, int32_t y, Installer::Widget* underPointer, bool flag) {
  // The position is split between two fields: x is the number and y the fraction, which holds any
  // int32_t exactly.
  Record("UpdateWidgetStates", {RoleName(underPointer)}, x, double(y), flag);
}
void RecordingBridge::ProcessPageRequests(bool abort) { Record("ProcessPageRequests", {}, 0, 0.0, abort); }
void RecordingBridge::ClearPage() { Record("ClearPage"); }
void RecordingBridge::FolderAccepted() { Record("FolderAccepted"); }
void RecordingBridge::EndPendingCommand() { Record("EndPendingCommand"); }
void RecordingBridge::StopSlideshowMovie() { Record("StopSlideshowMovie"); }
Installer::InstallerStatus RecordingBridge::LoadPage(const char* pageFile) {
  Record("LoadPage", {Text(pageFile)});
  return Installer::InstallerStatus();
}
void RecordingBridge::localizeMenus() { Record("localizeMenus"); }
Installer::InstallerStatus RecordingBridge::SoundPlayNamed(const char* dataFileName, bool loop, int32_t volume) {
  Record("SoundPlayNamed", {Text(dataFileName)}, volume, 0.0, loop);
  return Installer::InstallerStatus();
}
// Ten texts: path, playGlobal and loop at 0 to 2, then the seven numbers at 3 to 9, with volume at
// 8. Volume and loop are also kept in their own fields.
void RecordingBridge::SoundPlayFile(const char* path, bool playGlobal, bool loop, int32_t fadeinDelay,
                                    int32_t fadeinDuration, int32_t fadeoutDelay, int32_t fadeoutDuration,
                                    int32_t startVolume, int32_t volume, int32_t endVolume) {
  std::vector<std::string> texts{Text(path), playGlobal ? "1" : "0", loop ? "1" : "0"};
  for (int32_t number : {fadeinDelay, fadeinDuration, fadeoutDelay, fadeoutDuration, startVolume, volume, endVolume})
    texts.push_back(std::to_string(number));
  Record("SoundPlayFile", texts, volume, 0.0, loop);
}
void RecordingBridge::SoundStopFile(const char* path) { Record("SoundStopFile", {Text(path)}); }
void RecordingBridge::SoundPauseAll() { Record("SoundPauseAll"); }
void RecordingBridge::SoundResumeAll(bool force) { Record("SoundResumeAll", {}, 0, 0.0, force); }
// Only recorded: the answer of SoundIsMuted changes through ScriptMuted alone.
void RecordingBridge::SoundToggleMute() { Record("SoundToggleMute"); }
bool RecordingBridge::SoundIsMuted() {
  Record("SoundIsMuted");
  std::lock_guard<std::mutex> hold(mutex_);
  return muted_;
}
void RecordingBridge::SoundShutdown() { Record("SoundShutdown"); }
void RecordingBridge::ClearFonts() { Record("ClearFonts"); }
void RecordingBridge::ClearImages() { Record("ClearImages"); }
void RecordingBridge::ClearFiles() { Record("ClearFiles"); }
void RecordingBridge::NotifyInstallFinished(const char* title, const char* text) {
  Record("NotifyInstallFinished", {Text(title), Text(text)});
}
void RecordingBridge::RequestQuit() { Record("RequestQuit"); }
bool RecordingBridge::IsAlreadyRunning() {
  Record("IsAlreadyRunning");
  std::lock_guard<std::mutex> hold(mutex_);
  // Unlike the sheet answers this one is not used up; it holds until the test scripts another.
  return alreadyRunning_;
}

}  // namespace Corvanta::Test
