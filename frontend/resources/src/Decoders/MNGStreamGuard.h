// What libmng cannot be stopped in: a display that repeats without waiting for its timer. libmng
// runs a TERM repetition, a LOOP body and frames without delay within one display call without
// calling back, so a looping animation of frames without delay, or of pictures that make no frame
// (no picture at all, a picture of height 0), spins inside that call.
//
// Before libmng sees such a stream, a copy is changed: a TERM that repeats or goes back to the
// first frame shows the last frame instead, and MNGPlayer runs a repetition itself, one display
// pass at a time within its frames per update; a LOOP without a picture of some size runs once; in a stream with a LOOP, a
// frame delay shorter than a millisecond (0, or a few ticks of a fast tick rate) becomes one
// millisecond. Other streams (every PNG, and MNGs without TERM repetition or LOOP) are left as
// they are. A stream with a picture larger than its frame is refused (libmng would copy all of it
// for every pass, though no more than the frame is ever shown), and so is one with an empty
// picture (libmng does not always free what it took for it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvanta::Frontend::Internal {

// The TERM repetition that MNGPlayer runs in libmng's place.
struct MNGRepeat {
  bool repeats = false;
  uint32_t passes = 0;   // 0: without end
  uint64_t delayMs = 0;  // between passes
};

enum class MNGGuard {
  kUnchanged,  // a PNG, or an MNG that needs no change
  kChanged,    // *guarded holds the changed copy
  kRefused,    // a picture within the stream is empty or larger than its frame: nothing is shown
};

// *repeat is what the stream's TERM asked.
MNGGuard GuardMNGStream(const uint8_t* data, size_t size, std::vector<uint8_t>* guarded, MNGRepeat* repeat);

}  // namespace Corvanta::Frontend::Internal
