// Every test of this program starts on SDL's dummy audio driver, and the players' sound output is
// the recording sink unless a test opens the device itself.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Corvanta/Platform/Sound/Test/SoundTesting.h"

namespace {

class SinkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    (void)Corvanta::Platform::Sound::Testing::UseRecordingSink();
  }
};

const auto* const kSink = ::testing::AddGlobalTestEnvironment(new SinkEnvironment);

}  // namespace
