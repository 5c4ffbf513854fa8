// The desktop's services: opening an address in the user's default program (the browser for a
// web address, the mail program for mailto:, the file's program for file:), the desktop's folder
// chooser and a notice on the desktop.
//
// The system's opener runs xdg-open, the chooser zenity and the notice notify-send, each found
// only in the system's program folders (never through PATH), with its arguments handed over as
// they are: no shell ever sees them. Tests replace the opener, the chooser, the notifier or the
// folders (Test/DesktopTesting.h). Any thread; a chooser is used by one thread at a time.
#pragma once
#include <memory>
#include <string>

namespace Corvanta::Platform {

// True when the address was handed over: xdg-open exited with 0, or was still running after two
// seconds (a launcher that waits for the program it started). False when xdg-open is missing,
// cannot start or fails. Every address is passed on as it is; which ones a caller may open is
// the caller's rule. Null or empty opens nothing and answers false.
[[nodiscard]] bool OpenAddress(const char* address);
// True for the addresses that outside text (a page, a document) may have opened: http:, https:
// and mailto: (the scheme in any case) with something after it. Others (file:, a desktop
// launcher, script schemes) could make the desktop run a program. Null is none.
[[nodiscard]] bool IsWebOrMailAddress(const char* address);

// A folder chooser on the screen, watched by its caller's loop: Poll reads what the chooser has
// said so far and never waits. Destroying one that is still open closes it.
class FolderChooser {
 public:
  enum class State {
    kOpen,       // the user is choosing
    kChosen,     // Folder() is the folder chosen
    kCancelled,  // closed without a choice (or the chooser failed: a line on stderr says why)
  };
  virtual ~FolderChooser() = default;
  [[nodiscard]] virtual State Poll() = 0;
  // The chosen folder's path once Poll has answered kChosen; "" before.
  virtual const std::string& Folder() const = 0;
};

// True when ChooseFolder can show a chooser: zenity is among the system's programs (or a test
// chooser is installed). Without one, callers let the user type the folder.
[[nodiscard]] bool HasFolderChooser();
// Opens the chooser for folders (`zenity --file-selection --directory`) in startFolder (null or
// empty: zenity's own choice) with the title (null: none). Null, with a line on stderr, when there
// is no chooser or it cannot start.
[[nodiscard]] std::unique_ptr<FolderChooser> ChooseFolder(const char* startFolder, const char* title);

// Shows a notice with the title and the message, each one argument as it stands (quotes, accents
// and a leading '-' included), and the picture at iconPath when it is not null or empty. True when
// notify-send started; it is not waited for. False when notify-send is missing or cannot start:
// the notice is a courtesy, and nothing else depends on it.
[[nodiscard]] bool Notify(const char* title, const char* message, const char* iconPath);

}  // namespace Corvanta::Platform
