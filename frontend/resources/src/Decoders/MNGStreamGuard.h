// What libmng cannot be stopped in: a display that repeats without ever waiting for its timer.
// libmng draws frames without delay, repeats a TERM loop and runs a LOOP body without calling
// back, so a looping animation of frames without delay, a repeating stream without a picture and
// a LOOP without one spin inside a single display call. Before libmng sees such a stream, a copy
// is changed: a frame delay of 0 becomes 1 tick, a TERM that would repeat nothing shows its last
// frame instead, a LOOP without a picture runs once. Every repetition then waits for the timer,
// where MNGPlayer::Update draws at most its share of frames. Other streams are left as they are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvanta::Frontend::Internal {

// True, with the changed copy in *guarded, when the MNG stream needed a change; false for a PNG
// and for every stream that needs none.
bool GuardMNGStream(const uint8_t* data, size_t size, std::vector<uint8_t>* guarded);

}  // namespace Corvanta::Frontend::Internal
