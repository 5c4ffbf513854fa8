#include "Decoders/MNGPlayer.h"

#include <cstdio>  // before libmng.h, whose jpeglib.h needs FILE
#include <cstring>

#include <libmng.h>

#include <vector>

#include "Corvanta/Frontend/Resources/Clock.h"
#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Corvanta/Memory.h"
#include "Decoders/MNGStreamGuard.h"
#include "Log/ResourceLog.h"

namespace Corvanta::Frontend {

namespace {
// The blocks libmng may still take in the display call that runs on this thread; libmng calls its
// allocator without saying for which player.
thread_local uint32_t allocationsLeft = 0;
thread_local bool displaying = false;
}  // namespace

struct MNGPlayer::Callbacks {
  static MNGPlayer& Of(mng_handle handle) { return *static_cast<MNGPlayer*>(mng_get_userdata(handle)); }

  // libmng expects zeroed blocks. None is larger than a picture's at 16 bits a sample: a bigger
  // request comes from a length in a damaged chunk that wrapped around (a FRAM whose name has no
  // end asks for nearly 4 GiB), and libmng fails the stream cleanly when it gets none.
  static mng_ptr MNG_DECL Allocate(mng_size_t size) {
    if (size > 2 * kMaxPictureBytes) return nullptr;
    if (displaying && allocationsLeft-- == 0) {
      allocationsLeft = 0;
      return nullptr;
    }
    return Memory::Alloc(size, 1, __FILE__, __LINE__, "libmng");
  }
  static void MNG_DECL Free(mng_ptr block, mng_size_t) { Memory::Free(block); }

  static mng_bool MNG_DECL OpenStream(mng_handle) { return MNG_TRUE; }
  static mng_bool MNG_DECL CloseStream(mng_handle) { return MNG_TRUE; }

  // Never past the stream's end: what remains is all there is.
  static mng_bool MNG_DECL ReadData(mng_handle handle, mng_ptr buffer, mng_uint32 length, mng_uint32p read) {
    MNGPlayer& player = Of(handle);
    const size_t left = player.size_ - player.readPosition_;
    const size_t count = length < left ? length : left;
    if (count) std::memcpy(buffer, player.data_ + player.readPosition_, count);
    player.readPosition_ += count;
    *read = mng_uint32(count);
    return MNG_TRUE;
  }

  // A picture too large to hold is refused before libmng or we make any buffer for it.
  static mng_bool MNG_DECL ProcessHeader(mng_handle handle, mng_uint32 width, mng_uint32 height) {
    MNGPlayer& player = Of(handle);
    if (width > kMaxPictureSide || height > kMaxPictureSide || uint64_t(width) * height * 4 > kMaxPictureBytes) {
      Internal::LogResource("MNGImage::Create - %s: %u x %u pixels is larger than a picture may be", player.name_,
                            unsigned(width), unsigned(height));
      player.logged_ = true;
      return MNG_FALSE;
    }
    if (mng_set_canvasstyle(handle, MNG_CANVAS_RGBA8_PM) != MNG_NOERROR) return MNG_FALSE;
    player.width_ = width;
    player.height_ = height;
    return MNG_TRUE;
  }

  static mng_ptr MNG_DECL GetCanvasLine(mng_handle handle, mng_uint32 line) {
    MNGPlayer& player = Of(handle);
    // libmng asks only within the header's size and only during an update; anything else draws
    // into a row nobody shows rather than outside the buffer.
    if (!player.canvas_ || line >= player.height_) {
      static thread_local std::vector<uint8_t> nowhere;
      nowhere.assign(size_t(player.width_ ? player.width_ : 1) * 4, 0);
      return nowhere.data();
    }
    return player.canvas_ + size_t(line) * player.width_ * 4;
  }

  static mng_bool MNG_DECL Refresh(mng_handle handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32) {
    MNGPlayer& player = Of(handle);
    player.refreshed_ = player.drew_ = true;
    return MNG_TRUE;
  }

  static mng_uint32 MNG_DECL GetTickCount(mng_handle) { return mng_uint32(NowMs()); }

  // The next frame is due its delay after the frame just drawn was due, not after it was drawn,
  // so that frames whose time has come are drawn in the same update. A player that fell far
  // behind (its picture was not updated for a while) counts from now instead of racing through
  // what it missed.
  static mng_bool MNG_DECL SetTimer(mng_handle handle, mng_uint32 milliseconds) {
    Of(handle).Schedule(milliseconds);
    return MNG_TRUE;
  }
};

MNGPlayer::MNGPlayer(const uint8_t* data, size_t size, const char* name)
    : data_(data), size_(data ? size : 0), name_(name ? name : "(picture)") {
  dueTime_ = startTime_ = NowMs();
  switch (Internal::GuardMNGStream(data_, size_, &guarded_, &repeat_)) {
    case Internal::MNGGuard::kUnchanged:
      break;
    case Internal::MNGGuard::kChanged:
      data_ = guarded_.data();
      size_ = guarded_.size();
      break;
    case Internal::MNGGuard::kRefused:
      Internal::LogResource("MNGImage::Create - %s: a picture in it is empty or larger than its frame", name_);
      ended_ = readFailed_ = true;
      return;
  }
  mng_handle handle = mng_initialize(this, Callbacks::Allocate, Callbacks::Free, MNG_NULL);
  handle_ = handle;
  // libmng's colour-management callbacks do not exist in this build (it corrects gamma itself).
  const bool registered = handle && mng_setcb_openstream(handle, Callbacks::OpenStream) == MNG_NOERROR &&
                          mng_setcb_readdata(handle, Callbacks::ReadData) == MNG_NOERROR &&
                          mng_setcb_closestream(handle, Callbacks::CloseStream) == MNG_NOERROR &&
                          mng_setcb_getcanvasline(handle, Callbacks::GetCanvasLine) == MNG_NOERROR &&
                          mng_setcb_refresh(handle, Callbacks::Refresh) == MNG_NOERROR &&
                          mng_setcb_gettickcount(handle, Callbacks::GetTickCount) == MNG_NOERROR &&
                          mng_setcb_settimer(handle, Callbacks::SetTimer) == MNG_NOERROR &&
                          mng_setcb_processheader(handle, Callbacks::ProcessHeader) == MNG_NOERROR;
  const mng_retcode read = registered ? mng_read(handle) : MNG_INVALIDHANDLE;
  if (read != MNG_NOERROR) {
    ended_ = true;
    readFailed_ = true;
    // One line for the picture: why it shows nothing, or why it stays blank.
    if (!logged_)
      Internal::LogResource(width_ ? "MNGImage::Create - %s: damaged after its header (libmng error %d); it stays blank"
                                   : "MNGImage::Create - %s: libmng reads no picture (error %d)",
                            name_, int(read));
  }
}

MNGPlayer::~MNGPlayer() {
  if (handle_) {
    mng_handle handle = mng_handle(handle_);
    (void)mng_cleanup(&handle);  // the borrowed bytes stay with their owner
  }
}

void MNGPlayer::Schedule(uint64_t delayMs) {
  const uint64_t now = NowMs();
  const uint64_t from = now - dueTime_ > kMaxLateMs ? now : dueTime_;
  dueTime_ = from + delayMs;
}

int MNGPlayer::Display(bool first) {
  allocationsLeft = kMaxAllocationsPerCall;
  displaying = true;
  const mng_retcode result = first ? mng_display(mng_handle(handle_)) : mng_display_resume(mng_handle(handle_));
  displaying = false;
  return int(result);
}

bool MNGPlayer::Update(uint8_t* pixels) {
  refreshed_ = false;
  if (ended_) return false;
  for (uint32_t frames = 0; frames < kMaxFramesPerUpdate; ++frames) {
    if (NowMs() < dueTime_) break;
    canvas_ = pixels;
    if (!handle_) {
      ended_ = true;
      break;
    }
    mng_retcode result;
    drew_ = false;
    if (notStarted_) {
      notStarted_ = false;
      std::memset(pixels, 0, size_t(width_) * height_ * 4);
      refreshed_ = true;
      result = Display(true);
    } else {
      result = Display(false);
    }
    if (drew_) ++drawingCalls_;
    // Waiting for the timer: the next frame may be due already.
    if (result == MNG_NEEDTIMERWAIT) continue;
    // The end of a pass that the stream repeats: the next pass starts afresh after the TERM's
    // delay, as one frame of this update.
    if (result == MNG_NOERROR && repeat_.repeats && (repeat_.passes == 0 || ++passes_ < repeat_.passes) &&
        mng_display_reset(mng_handle(handle_)) == MNG_NOERROR) {
      notStarted_ = true;
      Schedule(repeat_.delayMs);
      continue;
    }
    // Everything else ends the display, shown to the end or failed, so the library is never asked
    // again. A display that drew in its first call only was a still picture (libmng may wait once
    // for its timer before it says so).
    if (result == MNG_NOERROR && drawingCalls_ <= 1 && !repeat_.repeats) singlePass_ = true;
    ended_ = true;
    break;
  }
  canvas_ = nullptr;
  return refreshed_;
}

void MNGPlayer::Restart() {
  const uint64_t now = NowMs();
  if (singlePass_) return;  // a still picture stays as it is
  if (notStarted_) {
    dueTime_ = dueTime_ - startTime_ + now;
    startTime_ = now;
    return;
  }
  if (handle_) (void)mng_display_reset(mng_handle(handle_));
  notStarted_ = true;
  ended_ = readFailed_;
  passes_ = 0;
  drawingCalls_ = 0;
  dueTime_ = startTime_ = now;
}

}  // namespace Corvanta::Frontend
