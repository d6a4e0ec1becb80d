/*
 * Draws the engine's scene at a fixed size without showing a window and hands the picture back as
 * RGB bytes or a PNG. Render draws into a multisampled framebuffer and resolves it into a
 * single-sampled one, which ReadPixels copies out and WritePng encodes. The constructor sets _ok
 * only as its last step, and the other methods do nothing while it is false. Render has to come
 * before a read, as the pixels are those of the last resolve.
 */
#include "platform/sdl/OffscreenRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <filesystem>

#include "platform/Log.h"
#include "platform/Storage.h"
#include "platform/sdl/GlContext.h"
#include "platform/sdl/SceneRenderer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace upshot::sdl {

OffscreenRenderer::OffscreenRenderer(int width, int height, const std::string& fontDir)
    : _width(width), _height(height) {
    // The upper bound keeps the RGBA copy in ReadPixels to at most 16384 * 16384 * 4 =
    // 1,073,741,824 bytes.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        Log::Error("offscreen: bad image size " + std::to_string(width) + " x " +
                   std::to_string(height));
        return;
    }
    GlContext::Options options;
    options.hidden = true;
    options.resizable = false;
    // The window's size is unrelated to the picture's: the scene goes into the framebuffers made
    // below, so a small one will do.
    options.width = 64;
    options.height = 64;
    options.samples = 0;  // the offscreen framebuffer has its own multisampling
    _context = std::make_unique<GlContext>(options);
    if (!_context->Ok()) return;

    GLint maxSamples = 0, maxSize = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) {
        Log::Error("offscreen: " + std::to_string(width) + " x " + std::to_string(height) +
                   " is larger than the GL allows (" + std::to_string(maxSize) + ")");
        return;
    }
    _samples = std::min(4, int(maxSamples));

    // The single-sampled target exists because glReadPixels cannot read a multisampled
    // framebuffer. Its format matches that of the multisampled color buffer below, as a resolving
    // blit requires.
    glGenRenderbuffers(1, &_color);
    glBindRenderbuffer(GL_RENDERBUFFER, _color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &_resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _resolveFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _color);

    glGenRenderbuffers(1, &_colorMs);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorMs);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &_depthMs);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthMs);
    // Color and depth need the same sample count, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_DEPTH_COMPONENT24, width,
                                     height);
    glGenFramebuffers(1, &_drawFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _drawFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorMs);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthMs);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("offscreen: the framebuffer is incomplete");
        return;
    }
    _renderer = std::make_unique<SceneRenderer>(fontDir);
    // The whole picture, as a window draws its whole drawable: the screen layout (or, without
    // one, the fixed framing) places the board and the interface in it.
    _view = render::Letterbox::Whole(width, height);
    _ok = _renderer->Ok();
}

// The renderer goes first, while the context it draws with still exists; the context itself is
// destroyed afterwards as a member. If the constructor stopped early, some names are still 0,
// which the GL ignores when deleting.
OffscreenRenderer::~OffscreenRenderer() {
    if (_context && _context->Ok()) {
        _renderer.reset();
        const GLuint fbos[] = {_drawFbo, _resolveFbo};
        const GLuint rbs[] = {_colorMs, _depthMs, _color};
        glDeleteFramebuffers(2, fbos);
        glDeleteRenderbuffers(3, rbs);
    }
}

int OffscreenRenderer::Render(const Engine& engine) {
    if (!_ok) return 0;
    glBindFramebuffer(GL_FRAMEBUFFER, _drawFbo);
    const int calls = _renderer->Render(engine, _view);
    // Averages the samples into the readable framebuffer after every frame, so ReadPixels can be
    // called at any time later without drawing again.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _drawFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveFbo);
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return calls;
}

void OffscreenRenderer::Finish() {
    if (_ok) glFinish();
}

std::vector<uint8_t> OffscreenRenderer::ReadPixels() {
    std::vector<uint8_t> rgb;
    if (!_ok) return rgb;
    std::vector<uint8_t> rgba(size_t(_width) * size_t(_height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads RGBA because GL ES guarantees that combination for such a buffer; alpha is dropped in
    // the loop below.
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows run bottom up; images run top down.
    rgb.resize(size_t(_width) * size_t(_height) * 3);
    for (int y = 0; y < _height; ++y) {
        // Takes the rows in reverse: with a height of 3, image row 0 comes from GL row 2 and image
        // row 2 from GL row 0. Within a row, pixel 5 moves from byte 20 of the source to byte 15
        // of the result.
        const uint8_t* src = rgba.data() + size_t(_height - 1 - y) * size_t(_width) * 4;
        uint8_t* dst = rgb.data() + size_t(y) * size_t(_width) * 3;
        for (int x = 0; x < _width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    return rgb;
}

bool OffscreenRenderer::WritePng(const std::string& path) {
    if (!_ok) return false;
    // Only a regular file is replaced: a device (/dev/full), a FIFO or a folder is refused
    // before anything is encoded, so that nothing blocks and no device node is renamed over.
    std::error_code ec;
    // The error code overload does not throw. A path that does not exist yet passes the test below
    // and is created by the write, and a link is judged by the file it leads to.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        Log::Error("screenshot: '" + path + "' is not a regular file; nothing written");
        return false;
    }
    const std::vector<uint8_t> pixels = ReadPixels();
    std::string png;
    // Captures nothing, so that it converts to the plain function pointer the encoder takes; the
    // string travels through the context pointer instead.
    const auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size_t(size));
    };
    if (!stbi_write_png_to_func(append, &png, _width, _height, 3, pixels.data(), _width * 3)) {
        Log::Error("screenshot: cannot encode the PNG for '" + path + "'; nothing written");
        return false;
    }
    // Whole or not at all: a full disk leaves no truncated picture behind.
    try {
        Storage::WriteAllText(path, png);
    } catch (const std::exception& e) {
        Log::Error(std::string("screenshot: ") + e.what() + "; nothing written");
        return false;
    }
    return true;
}

}  // namespace upshot::sdl
