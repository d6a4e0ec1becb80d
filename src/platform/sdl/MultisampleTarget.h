#pragma once
/// A multisampled framebuffer the window's frames are drawn into, then resolved into the
/// window's own one. The window's framebuffer itself is made without multisampling, so that
/// the first frame is not held up by it (a software GL takes a tenth of a second to set a
/// multisampled window up) and so that the samples can follow the screen: chosen by its pixel
/// density, changed when the window moves to another screen or the page lowers its resolution.

#include <cstdint>

#include "platform/Math.h"

namespace upshot::sdl {

class MultisampleTarget {
public:
    /// Needs a current GL ES 3.0 context; makes nothing until the first Bind.
    MultisampleTarget() = default;
    ~MultisampleTarget();
    MultisampleTarget(const MultisampleTarget&) = delete;
    MultisampleTarget& operator=(const MultisampleTarget&) = delete;

    /// Binds a framebuffer of `size` pixels with `samples` samples per pixel (capped at what the
    /// GL allows) for drawing, made or remade when the size or the samples changed. Returns
    /// false, with the window's framebuffer bound, when `samples` is 0, the size is empty or the
    /// GL cannot make it (logged once; the window then draws without multisampling).
    bool Bind(Int2 size, int samples);

    /// Copies the frame drawn since Bind into the window's framebuffer (averaging the samples)
    /// and leaves the window's framebuffer bound. False when the GL refused the first copy:
    /// multisampling is then off for good and the frame must be drawn into the window again.
    bool ResolveToWindow();

    /// The samples per pixel of the framebuffer as last made; 0 before or after a failure.
    int Samples() const { return _samples; }

private:
    void Release();

    uint32_t _framebuffer = 0, _color = 0, _depth = 0;
    Int2 _size{0, 0};
    int _samples = 0, _asked = 0;
    bool _resolved = false;  ///< the first copy was checked
    bool _failed = false;    ///< the GL refused once: not asked again for the life of the context
};

}  // namespace upshot::sdl
