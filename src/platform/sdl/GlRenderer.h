#pragma once
/// Draws a frame's draw list with OpenGL ES 3.0 into the current framebuffer: black bars around
/// the letterboxed view, the camera's background, the sprites under the boxes, every box in one
/// instanced call (lit faces, bevelled edges), the sprites and particles over them, and the
/// user interface. The call count per frame is constant: at most one per batch.

#include <cstdint>
#include <memory>

#include "platform/render/DrawList.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/Letterbox.h"

namespace upshot::sdl {

class GlRenderer {
public:
    /// Needs a current GL ES 3.0 context; Ok() is false (and the reason logged) when the shaders
    /// do not build.
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool Ok() const { return _ok; }

    /// Draws `list` into the bound framebuffer at `view`; `font` supplies the glyph atlas
    /// (may be null). Returns the number of draw calls made.
    int Render(const render::DrawList& list, const render::Letterbox& view,
               render::FontAtlas* font);

    /// Direction towards the light (world space, normalised), shared by every box.
    static Vec3 LightDirection();

private:
    struct Batch {
        uint32_t vao = 0, vbo = 0;
        size_t capacity = 0;  // bytes
    };
    void UploadQuads(Batch& batch, const render::QuadBatch& quads);
    void EnsureQuadIndices(size_t quads);
    void UploadFont(render::FontAtlas& font);
    /// Puts the looks of `arts` into the quad shader's table when they are not there yet.
    void UploadArts(const std::shared_ptr<const SpriteArtTable>& arts);
    int DrawQuads(Batch& batch, const render::QuadBatch& quads, const Mat4& matrix);

    bool _ok = false;
    uint32_t _boxProgram = 0, _quadProgram = 0;
    int _boxViewProj = -1, _boxLight = -1, _boxCamera = -1;
    int _quadMatrix = -1, _quadFont = -1;
    uint32_t _boxVao = 0, _boxVertices = 0, _boxIndices = 0, _boxInstances = 0;
    size_t _instanceCapacity = 0;
    uint32_t _quadIndices = 0;
    size_t _quadIndexCapacity = 0;  // quads
    Batch _under, _over, _ui;
    uint32_t _fontTexture = 0;
    bool _fontUploaded = false;
    uint32_t _artBuffer = 0;
    /// The table in `_artBuffer`, kept so that its address cannot come back for another.
    std::shared_ptr<const SpriteArtTable> _uploadedArts;
#ifndef NDEBUG
    bool _errorLogged = false;
#endif
};

}  // namespace upshot::sdl
