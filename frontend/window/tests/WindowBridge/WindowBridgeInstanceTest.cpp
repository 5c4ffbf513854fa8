// The single-instance guard across two processes: the window bridge's process holds the name and
// listens on it; another process finds the name taken, and its "wakeUp" raises the window.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/BridgeTesting.h"
#include "Corvanta/Platform/ConnectionName.h"
#include "Corvanta/Platform/Window/FakeBackend.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/ScopedEnvironment.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::Window {
namespace {

// The other process: started before this one has threads, it waits for `go`, then finds the name
// taken, connects with first lines that are no wake-up and then with "wakeUp", each taken by the
// holder before the next, and says what it saw.
char OtherInstaller(int go) {
  char byte = 0;
  if (read(go, &byte, 1) != 1) return '?';
  std::string folder;
  if (!System::GetUserFolder(System::Folder::kRuntime, &folder)) return '?';
  const std::string name = Installer::GetInstanceName();
  if (Platform::RegisterConnectionName(folder, name) != Platform::NameRegistration::kTaken) return 'r';
  for (const char* text : {"wake up\nwakeUp\n", "wakeUpNow\n", "wakeUp\n"})
    if (!Platform::SendToConnectionName(folder, name, text)) return 's';
  return 'y';
}

TEST(WindowBridgeInstance, TheHolderIsRaisedByAWakeUpFromAnotherProcess) {
  // A runtime folder of the test's own: the name's lock file and socket stay in it.
  Corvanta::Test::TempDir runtime;
  const Corvanta::Test::ScopedEnvironment home("CORVANTA_HOME", nullptr), runtimeVariable("XDG_RUNTIME_DIR", runtime.c_str());
  const std::string product = "Window Instance Test " + std::to_string(getpid());
  Installer::InstallerProductData.Set("ProductName", product.c_str());
  Installer::Testing::ResetInstanceCheck();
  int go[2], answer[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(answer), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char seen = OtherInstaller(go[0]);
    (void)!write(answer[1], &seen, 1);
    _exit(0);
  }

  Platform::Window::FakeBackend backend;
  RunLoop loop(backend);
  WindowBridge::Options options;
  options.backend = &backend;
  {
    WindowBridge bridge(loop, options);
    EXPECT_FALSE(bridge.IsAlreadyRunning());  // the first: it holds the name now
    ASSERT_EQ(write(go[1], "g", 1), 1);
    char seen = '?';
    EXPECT_EQ(read(answer[0], &seen, 1), 1);
    EXPECT_EQ(seen, 'y');
    // Every connection was taken: its wake-up, if any, is posted before this.
    loop.Post([&] { loop.Stop(); }, false);
    loop.Run();
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(backend.Raised(), 1);  // only the last connection's first line was "wakeUp"
  Installer::Testing::ResetInstanceCheck();
  Installer::InstallerProductData.Clear();
  for (int fd : {go[0], go[1], answer[0], answer[1]}) close(fd);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
