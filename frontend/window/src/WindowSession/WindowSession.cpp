/*
 * Opens the installer's window and runs its loop. Open creates the backend's window before the
 * session, whose constructor joins view, sheets, input, bridge and delegate and then registers
 * them with the page, the sound and the installer. From then on the loop drives two paths: events,
 * and a timer that calls Frame. The destructor takes the registrations back.
 */
#include "Corvanta/Frontend/Window/WindowSession.h"

#include "Corvanta/Frontend/Media/MoviePlayers.h"
#include "Corvanta/Frontend/Window/UiTrace.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Platform/Window/SdlBackend.h"

namespace Corvanta::Frontend::Window {

std::unique_ptr<WindowSession> WindowSession::Open(InstallerUI& ui, std::string* error, Hooks hooks) {
  if (!Platform::Window::DisplayNamed()) {
    if (error) *error = "no display is named (DISPLAY and WAYLAND_DISPLAY are empty)";
    return nullptr;
  }
  std::unique_ptr<Platform::Window::Backend> backend = Platform::Window::MakeSdlBackend();
  if (!backend->Create("", error)) return nullptr;
  return std::make_unique<WindowSession>(std::move(backend), ui, std::move(hooks));
}

WindowSession::WindowSession(std::unique_ptr<Platform::Window::Backend> backend, InstallerUI& ui, Hooks hooks)
    : backend_(std::move(backend)),
      ui_(ui),
      hooks_(std::move(hooks)),
      loop_(*backend_),
      view_(*backend_),
      sheets_(loop_, *backend_, view_),
      input_(*backend_, view_, ui,
             [this](Widget& widget) {
               if (hooks_.beforeCommand) hooks_.beforeCommand(widget);
               // The result is held back so that afterCommand runs before the input learns whether
               // to refresh.
               const bool refresh = ui_.ExecuteWidgetCommand(widget);
               if (hooks_.afterCommand) hooks_.afterCommand();
               return refresh;
             }),
      bridge_(loop_, {.presenter = nullptr,
                      .messages = nullptr,
                      .sheets = &sheets_,
                      .backend = backend_.get(),
                      .bundlePath = {}}),
      pages_(ui, bridge_),
      delegate_(*backend_, loop_) {
  delegate_.AwakeFromNib();
  input_.SetSheetLayer(&sheets_);
  sheets_.SetObserver([](const SheetLayer::SheetTrace& trace, bool up) {
    UiTrace::Line(up ? SheetTraceFields(trace) : std::vector<std::string>{"sheet-end", trace.name});
  });
  ui_.SetView(&view_);
  InstallOggMoviePlayer();
  WindowBridge::SetSoundPage(&ui_);  // the page's movies follow the sound's muting
  Installer::SetBridge(&pages_);
  loop_.SetEventHandler([this](const Platform::Window::Event& event) {
    // The delegate is asked first; an event it takes, such as a menu key or a dropped file, never
    // reaches the page's input.
    if (!delegate_.HandleEvent(event)) input_.HandleEvent(event);
  });
  frameTimer_ = loop_.AddTimer(kFrameIntervalUs, RunLoop::Mode::kDefault, [this] { Frame(); });
}

WindowSession::~WindowSession() {
  // The timer goes first because its function calls Frame on this object. The registrations are
  // cleared while the members they point to still exist.
  loop_.RemoveTimer(frameTimer_);
  Installer::SetBridge(nullptr);
  WindowBridge::SetSoundPage(nullptr);
  ui_.SetView(nullptr);
  loop_.Close();
}

void WindowSession::Run() {
  // A quit requested before Run ends it here, without the launch steps or the loop.
  if (bridge_.QuitRequested()) return;
  delegate_.DidFinishLaunching();
  loop_.Run();
}

void WindowSession::Frame() {
  if (hooks_.beforeFrame) hooks_.beforeFrame();
  // A page without a backdrop never gives the window a size: it takes the default one once the
  // first page stands, so that a page that has one is centred at its own size.
  if (view_.GetFrame().Width() == 0 && !ui_.CurrentPage().empty()) view_.SetWindowSize(kDefaultSize);
  input_.Frame();
  if (hooks_.afterFrame) hooks_.afterFrame();
}

}  // namespace Corvanta::Frontend::Window
