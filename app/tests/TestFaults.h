// The fault layer of the tests' builds of the program, set up from their environment:
// - CORVANTA_TEST_FREE_SPACE=N makes every disk report N free bytes;
// - CORVANTA_TEST_DISK_FULL_AFTER=N lets N writes through the stack and fails every later one as a
//   full disk does (ENOSPC);
// - CORVANTA_TEST_INSTALL_DISK_FULL_AFTER=N does the same to the writes of the threads other than
//   the main one (the install's) only: the window's pages, which unpack their pictures on the main
//   thread, still load on the way to the completion page;
// - CORVANTA_TEST_WRITE_DELAY_MS=N holds every write of a thread other than the main one (the
//   install's) N ms before it reaches the disk, until a stop is requested, so that a test can act
//   while the install runs. The main thread, which draws the window and takes its input, is never
//   held.
// One instance at a time, made on the main thread before the program runs; its layer tops the
// file-system stack while it lives.
#pragma once
#include <pthread.h>

#include <atomic>
#include <chrono>

#include "Corvanta/Test/FaultInjection.h"

namespace Corvanta::AppTests {

class TestFaults {
 public:
  TestFaults();
  ~TestFaults();
  TestFaults(const TestFaults&) = delete;
  TestFaults& operator=(const TestFaults&) = delete;

  // Called on the requesting thread with every request the layer sees, after the write's hold and
  // before the layer counts the request; null removes it. Set before the program's threads start.
  void Watch(Test::FaultInjection::Hook hook, void* context);
  const Test::FaultInjection& Layer() const { return faults_; }

 private:
  static void OnRequest(Test::FileFault fault, const File::Request* request, void* context);

  Test::FaultInjection faults_;
  bool installDiskFull_ = false;  // its layer is on top of faults_'s
  pthread_t mainThread_ = pthread_self();
  std::chrono::milliseconds writeDelay_{0};
  Test::FaultInjection::Hook watch_ = nullptr;
  void* watchContext_ = nullptr;
};

}  // namespace Corvanta::AppTests
