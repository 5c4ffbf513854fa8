// The single-instance guard's holder listening on its name: a connection whose first line is
// "wakeUp" asks this installer to come to the front. Nothing in this program sends it; another
// process of the user may (Platform::SendToConnectionName).
//
// The listener owns the listening descriptor and its thread; the wake function runs on that
// thread (post it to the main thread). Destroying the listener ends the thread.
#pragma once
#include <functional>
#include <thread>

namespace Corvanta::Frontend::Window {

class WakeUpListener {
 public:
  // Takes the listening descriptor (Platform::ListenOnConnectionName).
  WakeUpListener(int listening, std::function<void()> wake);
  ~WakeUpListener();
  WakeUpListener(const WakeUpListener&) = delete;
  WakeUpListener& operator=(const WakeUpListener&) = delete;

 private:
  void Serve();

  int listening_;
  std::function<void()> wake_;
  std::thread thread_;
};

}  // namespace Corvanta::Frontend::Window
