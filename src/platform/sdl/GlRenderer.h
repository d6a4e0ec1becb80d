#pragma once
/// Draws a frame's draw list with OpenGL ES 3.0 into the current framebuffer: black bars around
/// the letterboxed view, the camera's background, the sprites under the boxes, every box in one
/// instanced call (lit faces, bevelled edges), the sprites and particles over them, and the
/// user interface. The call count per frame is constant: at most one per batch. The renderer
/// keeps what it set of the GL's state from frame to frame and sets only what a frame changes
/// (each call is a round trip into a browser's GPU process), so it must be the only one to
/// change that state on its context: framebuffer bindings aside, no other code does.

#include <cstdint>
#include <memory>
#include <vector>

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
    /// What the renderer last set of the state it uses.
    struct State {
        int viewport[4] = {0, 0, 0, 0};
        int scissor[4] = {0, 0, 0, 0};
        bool scissorTest = false, blend = false, depthTest = false, cullFace = false;
        bool clockwise = false;  ///< front faces wind clockwise
        Color clearColor{0, 0, 0, 0};
        uint32_t program = 0, vertexArray = 0, arrayBuffer = 0;
        /// The matrix uniforms of the two programs and the box program's camera, as last set.
        Mat4 quadMatrix{0}, boxViewProjection{0};
        Vec3 boxCamera{0, 0, 0};
    };
    void SetViewport(int x, int y, int width, int height);
    void SetScissor(int x, int y, int width, int height);
    void SetScissorTest(bool on);
    void SetBlend(bool on);
    void SetDepthTest(bool on);
    void SetCullFace(bool on);
    void SetClearColor(const Color& color);
    void UseProgram(uint32_t program);
    void BindVertexArray(uint32_t vertexArray);
    void BindArrayBuffer(uint32_t buffer);

    /// Puts the three quad batches of `list` one after the other into the quad buffer: one
    /// upload a frame.
    void UploadQuads(const render::DrawList& list);
    void EnsureQuadIndices(size_t quads);
    void UploadFont(render::FontAtlas& font);
    /// Puts the looks of `arts` into the quad shader's table when they are not there yet.
    void UploadArts(const std::shared_ptr<const SpriteArtTable>& arts);
    /// Draws `count` quads of the quad buffer from quad `first` on; returns the calls made.
    int DrawQuads(size_t first, size_t count, const Mat4& matrix);

    bool _ok = false;
    uint32_t _boxProgram = 0, _quadProgram = 0;
    int _boxViewProj = -1, _boxLight = -1, _boxCamera = -1;
    int _quadMatrix = -1, _quadFont = -1;
    uint32_t _boxVao = 0, _boxVertices = 0, _boxIndices = 0, _boxInstances = 0;
    size_t _instanceCapacity = 0;
    uint32_t _quadIndices = 0;
    size_t _quadIndexCapacity = 0;  // quads
    uint32_t _quadVao = 0, _quadVertices = 0;
    size_t _quadCapacity = 0;                    // bytes
    std::vector<render::QuadVertex> _quadStage;  ///< the three batches of a frame, in a row
    State _state;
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
