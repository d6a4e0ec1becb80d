/*
 * Keeps a multisampled color and depth framebuffer for the window's frames and copies its color
 * into the window's own. Bind picks the target a frame is drawn into, remaking it when the size or
 * the asked samples differ, and ResolveToWindow then averages the samples into the window. A
 * refusal in either sets _failed, after which Bind falls back to the window's framebuffer at once.
 * The destructor deletes GL objects, so the context must outlive this object.
 */
#include "platform/sdl/MultisampleTarget.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <string>

#include "platform/Log.h"

namespace upshot::sdl {

MultisampleTarget::~MultisampleTarget() {
    Release();
}

// Leaves _size and _asked stale, since Bind compares them only while _framebuffer is nonzero.
// _failed and _resolved are kept too, so what was learnt about the GL holds for later
// framebuffers.
void MultisampleTarget::Release() {
    if (_framebuffer) glDeleteFramebuffers(1, &_framebuffer);
    const GLuint buffers[] = {_color, _depth};
    for (GLuint b : buffers)
        if (b) glDeleteRenderbuffers(1, &b);
    _framebuffer = _color = _depth = 0;
    _samples = 0;
}

bool MultisampleTarget::Bind(Int2 size, int samples) {
    if (samples <= 0 || size.x <= 0 || size.y <= 0 || _failed) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    // Compares with the samples asked for, not those obtained: when 8 are asked and the GL allows
    // 4, _samples is 4 and _asked is 8, and a test against _samples would remake the framebuffer
    // on every call.
    if (_framebuffer && size == _size && samples == _asked) {
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        return true;
    }
    Release();
    // Earlier errors are not this framebuffer's (the first copy is checked for its own).
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint most = 0, largest = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    const int used = std::min(samples, int(most));
    const bool fits = size.x <= largest && size.y <= largest;
    if (used > 0 && fits) {
        // A multisampled framebuffer resolves only into one of the same format (WebGL holds to
        // it): the window's has alpha or not.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLint alpha = 0;
        // GL_BACK names a buffer of the window's framebuffer only, so that one has to be bound for
        // this query.
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK,
                                              GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
        glGenRenderbuffers(1, &_color);
        glBindRenderbuffer(GL_RENDERBUFFER, _color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, used, alpha > 0 ? GL_RGBA8 : GL_RGB8,
                                         size.x, size.y);
        glGenRenderbuffers(1, &_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, _depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, used, GL_DEPTH_COMPONENT24, size.x,
                                         size.y);
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
    }
    // When nothing was made, the framebuffer still bound could pass the completeness check, so the
    // zero name is tested first.
    if (!_framebuffer || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("window: no " + std::to_string(samples) + "x multisampling at " +
                     std::to_string(size.x) + " x " + std::to_string(size.y) + " (the GL allows " +
                     std::to_string(most) + " samples); edges are drawn without it");
        Release();
        _failed = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    _size = size;
    _asked = samples;
    _samples = used;
    return true;
}

bool MultisampleTarget::ResolveToWindow() {
    if (!_framebuffer) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Both rectangles are equal because a multisampled blit cannot scale.
    glBlitFramebuffer(0, 0, _size.x, _size.y, 0, 0, _size.x, _size.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Comes before the check below, so that a false return also leaves the window's framebuffer
    // bound for the redraw.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (_resolved) return true;
    // The first copy is checked, once (asking waits for the GPU): a GL that refuses it would
    // otherwise show a black window for the rest of the game.
    _resolved = true;
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        Log::Warning("window: the multisampled frame cannot be copied to the window (GL error " +
                     std::to_string(error) + "); edges are drawn without multisampling");
        Release();
        _failed = true;
        return false;
    }
    return true;
}

}  // namespace upshot::sdl
