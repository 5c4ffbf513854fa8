// Image: a decoded picture of a page (a still JPEG, a PNG or MNG animation, a movie), with its
// animation and sharing operations; and BlitImage, which draws part of one into a frame.
//
// Images come from the image cache (ResourceCache.h), which owns them until shutdown; a holder
// claims an instance with TryAcquire and gives it back with Release. Main thread only.
#pragma once
#include <cstdint>

#include "Corvanta/Frontend/Resources/Geometry.h"

namespace Corvanta::Platform::Draw {
class Frame;
}

namespace Corvanta::Frontend {

class Image {
 public:
  virtual ~Image() = default;

  // {width, height} in pixels; {0, 0} when there is no picture.
  virtual Vector2I GetSize() = 0;
  // Rows top to bottom, exactly width pixels each, back to back; null when there is no picture.
  virtual const uint8_t* GetPixels() = 0;
  // 24: R, G, B bytes; 32: R, G, B, A bytes with the colour premultiplied by alpha; 0: no picture.
  virtual uint32_t GetBitsPerPixel() = 0;
  // True when the picture has nothing more to show.
  virtual bool IsFinished() = 0;
  // Shows the picture again from its first frame.
  virtual void Restart() = 0;
  // Advances the picture to the frontend clock's time; true when the pixels changed since the
  // last call and must be drawn again.
  virtual bool Update() = 0;
  // Stops playback and its sound.
  virtual void Stop() = 0;
  // Claims the instance for one holder; false when it cannot be handed to another.
  virtual bool TryAcquire() = 0;
  // Gives the instance back.
  virtual void Release() = 0;
  // Starts again after the end. Pictures without sound or loop ignore these.
  virtual void SetLoop(bool loop) {}
  virtual void SetVolume(uint32_t volume) {}
  virtual void Mute() {}
  virtual void Unmute() {}
  // Whether the sound system is muted, for pictures with sound.
  virtual bool IsSoundDisabled() { return false; }
};

// Composites the source rectangle of the image (in its own coordinates, top row 0) into the frame
// with the image's top-left corner at origin, at the opacity (0 draws nothing, 255 the picture as
// it is). A null image fills the destination with black whatever the opacity; an image of another
// depth than 24 or 32 bits draws nothing.
void BlitImage(Platform::Draw::Frame& frame, Image* image, Vector2I origin, const RectI& source, uint8_t opacity);

}  // namespace Corvanta::Frontend
