/*
 * Derives the one-holder limit from the counters alone; a refused claim counts nothing.
 */
#include "Corvanta/Frontend/Pages/Test/FakeImage.h"

namespace Corvanta::Frontend::Test {

bool FakeImage::TryAcquire() {
  if (!shared_ && Held() > 0) return false;
  ++acquires;
  return true;
}

void FakeImage::Release() { ++releases; }

}  // namespace Corvanta::Frontend::Test
