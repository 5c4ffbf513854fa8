/*
 * Checks how the bridge asks for a disc, with folders under a temporary root standing in for
 * mounted volumes. A disc is mounted by creating its folder and counts as ejected once that folder
 * is gone. The requests run both on the test's own thread, which plays the main thread, and on a
 * worker while the main thread runs its loop. Polling every 10 ms keeps the tests quick, and the
 * 20000 ms limits are only an upper bound for slow machines.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Platform/Volumes.h"
#include "Corvanta/Test/TempDir.h"

namespace {

using Corvanta::Frontend::HeadlessBridge;
namespace P = Corvanta::Platform;

// Mounted volumes as folders of a temporary root.
class Volumes {
 public:
  // The root is declared before the provider, so its path exists when the provider is made and its
  // folder outlives the provider.
  Volumes() : provider_(P::MakeFolderVolumeProvider(root_.Path())) { P::SetVolumeProvider(provider_.get()); }
  // The global pointer is cleared first, because the provider it refers to is destroyed right
  // after.
  ~Volumes() { P::SetVolumeProvider(nullptr); }
  // A disc appears whole, its files with it, as a mounted one does.
  void Mount(const std::string& name, const std::string& file = "") {
    // The folder is filled under a staging name and then renamed in one step; otherwise a poll
    // could find the disc before its check file was there.
    std::string staging = root_.Path() + "/.staging";
    ASSERT_EQ(mkdir(staging.c_str(), 0755), 0);
    if (!file.empty()) {
      std::string path = staging + "/" + file;
      // Creates each parent folder in turn: for "Data/Install.vrk" the only slash found after the
      // staging path makes the Data folder.
      for (size_t slash = path.find('/', staging.size() + 1); slash != std::string::npos;
           slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
      std::ofstream(path) << "disc";
    }
    ASSERT_EQ(rename(staging.c_str(), (root_.Path() + "/" + name).c_str()), 0);
  }
  bool Mounted(const std::string& name) {
    struct stat info;
    return stat((root_.Path() + "/" + name).c_str(), &info) == 0;
  }
  std::string Root() const { return root_.Path(); }

 private:
  Corvanta::Test::TempDir root_;
  std::unique_ptr<P::VolumeProvider> provider_;
};

HeadlessBridge::Options Fast(int64_t giveUpMs) {
  HeadlessBridge::Options options;
  options.out = tmpfile();
  options.terminal = false;
  options.discPollMs = 10;
  options.discGiveUpMs = giveUpMs;
  return options;
}

// RequestCD answers with backslashes, so the expected POSIX path is converted before comparing.
std::string Windows(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

struct Probe {
  std::atomic<bool> ran{false};
  std::thread::id on;
};
void Note(void* argument) {
  auto* probe = static_cast<Probe*>(argument);
  probe->on = std::this_thread::get_id();
  probe->ran = true;
}

// Giving up after 100 ms is answered with an empty path.
TEST(HeadlessDiscRequest, ItGivesUpWhenNoDiscAppearsAndEjectsOnlyTheProductsDiscs) {
  Volumes volumes;
  volumes.Mount("Gravok II Disc 1", "Install.vrk");  // the product's wrong disc
  volumes.Mount("Holiday Photos");                   // the user's own
  HeadlessBridge bridge(Fast(100));
  EXPECT_EQ(bridge.RequestCD("Gravok II Disc 2", "Install.vrk", "Gravok II Disc 2"), "");
  EXPECT_FALSE(volumes.Mounted("Gravok II Disc 1"));  // came out
  EXPECT_TRUE(volumes.Mounted("Holiday Photos"));     // never touched
}

TEST(HeadlessDiscRequest, OnTheMainThreadTheLoopRunsWhileItWaits) {
  Volumes volumes;
  HeadlessBridge bridge(Fast(20000));
  Probe probe;
  // The disc only comes once the worker's waiting call has run on the main thread: a request
  // that blocked the loop would never see it.
  std::thread worker([&] {
    // Waiting here ties the disc to the loop: Mount is reached only after Note has run.
    bridge.RunOnMainThread(Note, &probe, true);
    volumes.Mount("Gravok II Disc 2", "Install.vrk");
  });
  std::string path = bridge.RequestCD("Gravok II Disc 2", "Install.vrk", "Gravok II Disc 2");
  worker.join();
  EXPECT_EQ(path, Windows(volumes.Root() + "/Gravok II Disc 2/"));
  EXPECT_EQ(probe.on, std::this_thread::get_id());
}

TEST(HeadlessDiscRequest, ItAnswersWithTheMountPathOnceTheDiscWithItsFileAppears) {
  Volumes volumes;
  HeadlessBridge bridge(Fast(20000));
  std::thread inserter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The disc differs from the request in case, and the check file is asked for with a backslash.
    // The path returned keeps the spelling of the mounted folder.
    volumes.Mount("gravok ii disc 3", "Data/Install.vrk");  // names compare ignoring case
  });
  std::string path = bridge.RequestCD("Gravok II Disc 3", "Data\\Install.vrk", "Gravok II Disc 3");
  inserter.join();
  EXPECT_EQ(path, Windows(volumes.Root() + "/gravok ii disc 3/"));
}

// Here the request runs on the worker, and the main thread only pumps until each condition holds.
TEST(HeadlessDiscRequest, AWorkerWaitsWhileTheMainThreadRunsItsLoop) {
  Volumes volumes;
  volumes.Mount("Gravok II Disc 4");  // no check file on it: not the disc asked for
  HeadlessBridge bridge(Fast(20000));
  std::string path;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    path = bridge.RequestCD("Gravok II Disc 4", "Install.vrk", "Gravok II Disc 4");
    done = true;
  });
  // The wrong disc has to be ejected first, which also frees its name for the right one.
  ASSERT_TRUE(bridge.RunUntil([&] { return !volumes.Mounted("Gravok II Disc 4"); }, 20000));
  volumes.Mount("Gravok II Disc 4", "Install.vrk");  // the right one this time
  ASSERT_TRUE(bridge.RunUntil([&] { return done.load(); }, 20000));
  worker.join();
  // The path is a plain string written by the worker, so it is read only after the join.
  EXPECT_EQ(path, Windows(volumes.Root() + "/Gravok II Disc 4/"));
}

}  // namespace
