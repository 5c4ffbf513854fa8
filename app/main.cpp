// The installer program. Until the install path exists it runs the demo pipeline on the demo
// payload, or reports a file's size, MD5 and SHA-1.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "Corvanta/Crypto.h"
#include "Corvanta/Frontend/HeadlessBridge.h"
#include "Corvanta/Installer/Engine.h"
#include "Demo.h"
#include "StartUp.h"
#include "Corvanta/Time.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: corvanta-installer --demo --source <payload folder> [--target <folder>] [--game <program>]\n"
               "                          [--patch <update patch of Data/Levels.txt>] [--ui-data <folder>]\n"
               "                          [-- <installer options>]\n"
               "       corvanta-installer --digest <file>\n");
  return 2;
}

int Digest(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "corvanta-installer: cannot open \"%s\": %s\n", path, std::strerror(errno));
    return 1;
  }
  Corvanta::Crypto::Md5Context md5;
  Corvanta::Crypto::Sha1Context sha1;
  Corvanta::Crypto::Md5Init(&md5);
  Corvanta::Crypto::Sha1Init(&sha1);
  uint64_t start = Corvanta::Time::GetElapsedUs();
  uint64_t total = 0;
  static unsigned char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::fprintf(stderr, "corvanta-installer: cannot read \"%s\": %s\n", path, std::strerror(errno));
      close(fd);
      return 1;
    }
    if (n == 0) break;
    Corvanta::Crypto::Md5Update(&md5, buffer, size_t(n));
    Corvanta::Crypto::Sha1Update(&sha1, buffer, size_t(n));
    total += uint64_t(n);
  }
  close(fd);
  uint8_t md5Digest[16], sha1Digest[20];
  Corvanta::Crypto::Md5Final(&md5, md5Digest);
  Corvanta::Crypto::Sha1Final(&sha1, sha1Digest);
  uint64_t micros = Corvanta::Time::GetElapsedUs() - start;
  char md5Hex[33], sha1Hex[41];
  Corvanta::Crypto::DigestToHex(md5Digest, 16, md5Hex);
  Corvanta::Crypto::DigestToHex(sha1Digest, 20, sha1Hex);

  Corvanta::Time::Calendar now{};
  // A time outside the calendar leaves the zeroed fields.
  (void)Corvanta::Time::ToCalendar(Corvanta::Time::GetTimestamp(), &now);
  std::printf("file    %s\nsize    %llu bytes\nmd5     %s\nsha1    %s\nhashed  in %.3f ms\nutc     %04d-%02d-%02d %02d:%02d:%02d\n",
              path, (unsigned long long)total, md5Hex, sha1Hex, double(micros) / 1000.0, now.year, now.month, now.day,
              now.hour, now.minute, now.second);
  return 0;
}

// Runs the demo on an install thread while this thread runs the bridge's loop, as the install
// does. SIGINT is taken from the loop (the signal is blocked in every thread, so none is
// interrupted) and asks the engine to stop.
int RunDemo(Corvanta::Frontend::HeadlessBridge& bridge, const Demo::Options& options) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
  int result = 1;
  std::atomic<bool> finished{false};
  std::thread install([&] {
    result = Demo::Run(options);
    finished = true;
    // Wakes the loop at once.
    Corvanta::Installer::InstallerRunOnMainThread([](void*) {}, nullptr, false);
  });
  bridge.RunUntil([&] {
    const timespec now{0, 0};
    if (sigtimedwait(&interrupt, nullptr, &now) == SIGINT) Corvanta::Installer::GetInstallerEngine().Stop();
    return finished.load();
  });
  install.join();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // The program runs without a window: the installer reaches its user through the headless
  // bridge, whose loop is this thread.
  Corvanta::Frontend::HeadlessBridge bridge;
  Corvanta::Installer::SetBridge(&bridge);
  struct Uninstall {
    ~Uninstall() { Corvanta::Installer::SetBridge(nullptr); }
  } uninstall;
  Demo::StartUp();
  if (argc >= 2 && std::strcmp(argv[1], "--digest") == 0 && argc == 3) return Digest(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "--demo") == 0) {
    Demo::Options options;
#ifdef CORVANTA_DEMO_GAME
    options.game = CORVANTA_DEMO_GAME;
    // The build writes the update patch beside the demo game.
    options.patch = options.game.substr(0, options.game.rfind('/') + 1) + "Levels.txt.ptch";
#endif
#ifdef CORVANTA_DEMO_UIDATA
    options.uiData = CORVANTA_DEMO_UIDATA;
#endif
    for (int i = 2; i < argc; ++i) {
      // The rest are the installer's own options.
      if (std::strcmp(argv[i], "--") == 0) {
        options.installerArguments.assign(argv + i + 1, argv + argc);
        break;
      }
      std::string* value = nullptr;
      if (std::strcmp(argv[i], "--source") == 0) value = &options.source;
      else if (std::strcmp(argv[i], "--target") == 0) value = &options.target;
      else if (std::strcmp(argv[i], "--game") == 0) value = &options.game;
      else if (std::strcmp(argv[i], "--patch") == 0) value = &options.patch;
      else if (std::strcmp(argv[i], "--ui-data") == 0) value = &options.uiData;
      if (!value || i + 1 >= argc) return Usage();
      *value = argv[++i];
    }
    if (options.source.empty() || options.game.empty() || options.uiData.empty()) return Usage();
    int result = RunDemo(bridge, options);
    if (result == 0) Corvanta::Installer::NotifyInstallFinished("Corvanta demo", "The installation has finished.");
    return result;
  }
  return Usage();
}
