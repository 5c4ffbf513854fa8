// Every test of this program starts on SDL's dummy audio driver: no sound card is needed, and
// none is disturbed.
#include <cstdlib>

namespace {

const bool kDummyDriver = [] { return setenv("SDL_AUDIODRIVER", "dummy", 1) == 0; }();

}  // namespace
