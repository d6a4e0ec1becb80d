#include "platform/sdl/GlRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace upshot::sdl {

namespace {

const char* const kBoxVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aSize;
uniform mat4 uViewProjection;
out vec3 vLocal;
out vec3 vFaceNormal;
out vec3 vNormal0;
out vec3 vNormal1;
out vec3 vNormal2;
out vec4 vColor;
out vec3 vSize;
out vec3 vWorld;
flat out int vSymbol;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * world;
    // The columns of the normal matrix (cofactors): faces stay lit right under the non-uniform
    // scales of debris pieces.
    mat3 m = mat3(model);
    vNormal0 = cross(m[1], m[2]);
    vNormal1 = cross(m[2], m[0]);
    vNormal2 = cross(m[0], m[1]);
    vLocal = aPosition;
    vFaceNormal = aNormal;
    vColor = aColor;
    vSize = aSize.xyz;
    vSymbol = int(aSize.w + 0.5);
    vWorld = world.xyz;
}
)";

/// What every fragment shader starts with: the version, the precision, and the distance
/// functions of the shapes drawn procedurally (the cubes' symbols, the sprites' art).
const char* const kFragmentPrelude = R"(#version 300 es
precision highp float;
// The distance to a segment from a to b of radius r (a capsule).
float Segment(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - r;
}
// An upright equilateral triangle around its centre, `r` the half of its side.
float Triangle(vec2 p, float r) {
    const float k = 1.7320508;
    p.x = abs(p.x) - r;
    p.y = p.y + r / k;
    if (p.x + k * p.y > 0.0) p = vec2(p.x - k * p.y, -k * p.x - p.y) / 2.0;
    p.x -= clamp(p.x, -2.0 * r, 0.0);
    return -length(p) * sign(p.y);
}
)";

/// The box shader's fragment stage, after kFragmentPrelude.
const char* const kBoxFragment = R"(in vec3 vLocal;
in vec3 vFaceNormal;
in vec3 vNormal0;
in vec3 vNormal1;
in vec3 vNormal2;
in vec4 vColor;
in vec3 vSize;
in vec3 vWorld;
flat in int vSymbol;
uniform vec3 uLight;
uniform vec3 uCamera;
out vec4 fragColor;

// The distance to the symbol's ink (negative inside), in a face whose short side is 1, centred.
// Outlines and filled shapes alternate, so the shapes differ in more than their outline.
float Symbol(int symbol, vec2 p) {
    if (symbol == 1) return abs(length(p) - 0.23) - 0.055;  // circle (ring)
    if (symbol == 2) return Triangle(p + vec2(0.0, 0.04), 0.27) - 0.015;  // triangle (filled)
    if (symbol == 3) {  // square (outline)
        vec2 q = abs(p) - vec2(0.2);
        return abs(length(max(q, 0.0)) + min(max(q.x, q.y), 0.0)) - 0.05;
    }
    if (symbol == 4)  // cross (diagonal)
        return min(Segment(p, vec2(-0.2), vec2(0.2), 0.06),
                   Segment(p, vec2(-0.2, 0.2), vec2(0.2, -0.2), 0.06));
    if (symbol == 5) return (abs(p.x) + abs(p.y) - 0.3) * 0.7071;  // diamond (filled)
    if (symbol == 6)  // plus
        return min(Segment(p, vec2(-0.24, 0.0), vec2(0.24, 0.0), 0.065),
                   Segment(p, vec2(0.0, -0.24), vec2(0.0, 0.24), 0.065));
    return 1.0;
}

void main() {
    vec3 faceAxis = abs(vFaceNormal);
    // Per axis, the distance in world units from this point to the face's edges; the face's
    // own axis does not count.
    vec3 dist = (0.5 - abs(vLocal)) * vSize + faceAxis * 1000.0;
    float edge = min(dist.x, min(dist.y, dist.z));
    float smallest = max(min(vSize.x, min(vSize.y, vSize.z)), 1e-4);
    // Rounded edges: near an edge the normal leans over it, so edges catch the light on the
    // lit side and fall into shade on the other.
    vec3 lean = (1.0 - smoothstep(0.0, 0.1 * smallest, dist)) * (1.0 - faceAxis);
    vec3 n = vFaceNormal + sign(vLocal) * lean * 1.1;
    n = normalize(vNormal0 * n.x + vNormal1 * n.y + vNormal2 * n.z);
    float diffuse = max(dot(n, uLight), 0.0);

    float gradient = 0.9 + 0.2 * (vLocal.y + 0.5);
    vec3 color = vColor.rgb * (0.38 + 0.7 * diffuse) * gradient;
    vec3 toEye = normalize(uCamera - vWorld);
    vec3 halfway = normalize(uLight + toEye);
    color += vec3(0.28) * pow(max(dot(n, halfway), 0.0), 56.0);
    if (vSymbol > 0) {
        // Only on the face that looks at the camera: the side faces seen edge-on stay plain.
        vec3 faceWorld = normalize(vNormal0 * vFaceNormal.x + vNormal1 * vFaceNormal.y +
                                   vNormal2 * vFaceNormal.z);
        if (dot(faceWorld, toEye) > 0.6) {
            vec2 q = faceAxis.z > 0.5 ? vLocal.xy : (faceAxis.x > 0.5 ? vLocal.zy : vLocal.xz);
            vec2 s = faceAxis.z > 0.5 ? vSize.xy : (faceAxis.x > 0.5 ? vSize.zy : vSize.xz);
            float d = Symbol(vSymbol, q * s / max(min(s.x, s.y), 1e-4));
            float ink = clamp(0.5 - d / max(fwidth(d), 1e-5), 0.0, 1.0);
            color = mix(color, vec3(0.04, 0.05, 0.09), ink * 0.88);
        }
    }
    float outline = 1.0 - smoothstep(0.0, 0.02 * smallest, edge);
    color *= 1.0 - 0.5 * outline;
    fragColor = vec4(color, vColor.a);
}
)";

const char* const kQuadVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aParams;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vParams;
out vec2 vWorld;
void main() {
    gl_Position = uMatrix * vec4(aPosition, 1.0);
    vUv = aUv;
    vColor = aColor;
    vParams = aParams;
    vWorld = aPosition.xy;
}
)";

/// The quad shader's fragment stage, after kFragmentPrelude.
const char* const kQuadFragment = R"(in vec2 vUv;
in vec4 vColor;
flat in vec4 vParams;
in vec2 vWorld;
uniform sampler2D uFont;
out vec4 fragColor;

float RoundBox(vec2 p, vec2 halfSize, float r) {
    r = min(r, min(halfSize.x, halfSize.y));
    vec2 q = abs(p) - halfSize + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
// Coverage of the inside (d < 0) with a one-pixel soft edge.
float Cover(float d) {
    float w = max(fwidth(d), 1e-6);
    return clamp(0.5 - d / w, 0.0, 1.0);
}
// A pointing hand in a square whose point (0.48, 0.875) is the fingertip.
float HandShape(vec2 q) {
    float finger = Segment(q, vec2(0.48, 0.86), vec2(0.48, 0.52), 0.068);
    float palm = RoundBox(q - vec2(0.565, 0.335), vec2(0.2, 0.185), 0.1);
    float thumb = Segment(q, vec2(0.40, 0.38), vec2(0.26, 0.53), 0.06);
    float knuckles = min(Segment(q, vec2(0.605, 0.55), vec2(0.615, 0.49), 0.062),
                         Segment(q, vec2(0.71, 0.51), vec2(0.72, 0.45), 0.057));
    float cuff = RoundBox(q - vec2(0.575, 0.1), vec2(0.17, 0.075), 0.035);
    return min(min(min(finger, palm), min(thumb, knuckles)), cuff);
}

void main() {
    int style = int(vParams.x + 0.5);
    vec2 size = vParams.yz;
    float radius = vParams.w;
    vec2 p = (vUv - 0.5) * size;
    vec4 c = vColor;
    if (style == 1) {  // rounded
        c.a *= Cover(RoundBox(p, size * 0.5, radius));
    } else if (style == 2) {  // board: rounded panel, lines between the cells, a light rim
        float d = RoundBox(p, size * 0.5, radius);
        vec2 f = fract(vWorld + 0.5);
        float toLine = min(min(f.x, 1.0 - f.x), min(f.y, 1.0 - f.y));
        float line = 1.0 - smoothstep(0.012, 0.012 + max(fwidth(toLine), 1e-4) * 1.5, toLine);
        c.rgb *= 0.9 + 0.14 * vUv.y;
        c.rgb = mix(c.rgb, c.rgb * 1.35 + 0.03, line * 0.55);
        float rim = 1.0 - smoothstep(0.0, 0.06, -d);
        c.rgb = mix(c.rgb, c.rgb * 1.5 + 0.05, rim * 0.6);
        c.a *= Cover(d);
    } else if (style == 3) {  // soft band, its length along local x
        float across = abs(vUv.y - 0.5) * 2.0;
        float ends = smoothstep(0.0, 0.06, vUv.x) * smoothstep(0.0, 0.06, 1.0 - vUv.x);
        float core = 1.0 - across * across;
        float edges = smoothstep(0.75, 0.95, across) * (1.0 - smoothstep(0.95, 1.0, across));
        c.a *= (core * 0.8 + edges * 1.2) * ends;
    } else if (style == 4) {  // warning stripes
        float d = RoundBox(p, size * 0.5, radius);
        float stripe = smoothstep(0.45, 0.55, abs(fract((p.x + p.y) * 1.6) - 0.5) * 2.0);
        float glow = 0.55 + 0.45 * (1.0 - abs(vUv.y - 0.5) * 2.0);
        c.rgb *= mix(0.7, 1.05, stripe);
        c.a *= Cover(d) * mix(0.35, 0.85, stripe) * glow;
    } else if (style == 12) {  // the danger warning: stripes, an exclamation sign at each end
        float d = RoundBox(p, size * 0.5, radius);
        float stripe = smoothstep(0.45, 0.55, abs(fract((p.x + p.y) * 1.6) - 0.5) * 2.0);
        float glow = 0.55 + 0.45 * (1.0 - abs(vUv.y - 0.5) * 2.0);
        vec3 rgb = c.rgb * mix(0.7, 1.05, stripe);
        float a = Cover(d) * mix(0.35, 0.85, stripe) * glow;
        // The sign is drawn in strokes so that the cubes under it stay visible.
        float h = size.y;
        vec2 q = vec2(abs(p.x) - (size.x * 0.5 - h * 0.42), p.y) / h;
        float frame = abs(Triangle(q + vec2(0.0, 0.06), 0.3)) - 0.035;
        float mark = min(Segment(q, vec2(0.0, 0.16), vec2(0.0, 0.0), 0.038),
                         length(q - vec2(0.0, -0.1)) - 0.045);
        float ink = Cover(min(frame, mark) * h);
        float edge = Cover((min(frame, mark) - 0.03) * h);
        rgb = mix(rgb, vec3(0.1, 0.02, 0.03), edge * (1.0 - ink));
        rgb = mix(rgb, vec3(1.0, 0.95, 0.88), ink);
        c = vec4(rgb, c.a * max(a, edge));
    } else if (style == 5) {  // pointing hand, outlined, with a soft shadow and a touch ring
        float d = HandShape(vUv);
        float shadow = HandShape(vUv + vec2(-0.03, 0.035));
        float ring = abs(length(vUv - vec2(0.48, 0.875)) - 0.11) - 0.014;
        float fill = Cover(d + 0.022);
        float body = Cover(d);
        float shade = (1.0 - smoothstep(-0.02, 0.05, shadow)) * 0.35;
        vec3 ink = vec3(0.08, 0.09, 0.16);
        vec3 rgb = mix(ink, c.rgb, fill);
        float a = max(body, shade);
        rgb = mix(vec3(0.0), rgb, body / max(a, 1e-4));
        float ringA = Cover(ring) * 0.5 * (1.0 - body);
        rgb = mix(rgb, c.rgb, ringA / max(a + ringA, 1e-4));
        c = vec4(rgb, c.a * max(a, ringA));
    } else if (style == 6) {  // confetti piece
        float d = RoundBox(p, size * 0.5, min(size.x, size.y) * 0.3);
        c.rgb *= 0.8 + 0.4 * vUv.y;
        c.a *= Cover(d);
    } else if (style == 7) {  // popup panel
        float d = RoundBox(p, size * 0.5, radius);
        float rim = 1.0 - smoothstep(4.0, 7.0, -d);
        float inner = 1.0 - smoothstep(7.0, 20.0, -d);
        c.rgb *= 0.82 + 0.3 * vUv.y;
        c.rgb += vec3(0.05) * smoothstep(0.55, 1.0, vUv.y);
        c.rgb = mix(c.rgb, c.rgb * 0.75, inner * (1.0 - rim));
        c.rgb = mix(c.rgb, vec3(0.55, 0.65, 1.0), rim * 0.8);
        c.a *= Cover(d);
    } else if (style == 8) {  // distance-field glyph with a dark outline
        float dist = texture(uFont, vUv).r;
        float w = max(fwidth(dist) * 0.7, 0.004);
        float fill = smoothstep(0.5 - w, 0.5 + w, dist);
        float outline = smoothstep(0.32 - w, 0.32 + w, dist);
        vec3 ink = vec3(0.04, 0.05, 0.12);
        c.rgb = mix(ink, c.rgb, fill);
        c.a *= max(fill, outline * 0.85);
    } else if (style == 10) {  // soft shadow under a box
        float d = RoundBox(p, size * 0.5 - radius, radius * 0.5);
        c.a *= 1.0 - smoothstep(-radius, radius, d);
    } else if (style == 11) {  // backdrop
        float glow = length((vUv - vec2(0.5, 0.72)) * vec2(1.0, 0.75));
        c.rgb *= 1.3 - 0.55 * glow;
    } else if (style == 9) {  // thin glowing dashed line
        float across = abs(vUv.y - 0.5) * 2.0;
        float dash = smoothstep(0.35, 0.5, abs(fract(vWorld.x * 2.0) - 0.5) * 2.0);
        c.a *= (1.0 - across * across) * mix(0.45, 1.0, dash);
    }
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

/// Starts compiling the concatenation of `sources` (GL joins the strings as one text). Its
/// status is asked only when the program does not link: each question waits for the GL (in a
/// browser, a round trip to its GPU process), and a first frame needs its shaders anyway.
uint32_t Compile(GLenum type, std::initializer_list<const char*> sources) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, GLsizei(sources.size()), sources.begin(), nullptr);
    glCompileShader(shader);
    return shader;
}

/// The first shader of `shaders` that did not compile, with its log; empty when all did.
std::string CompileFailure(std::initializer_list<GLuint> shaders) {
    for (GLuint shader : shaders) {
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok) continue;
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        return log[0] ? log : "no log";
    }
    return "";
}

uint32_t Link(const char* vertex, const char* fragment, const char* name) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, {vertex});
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, {kFragmentPrelude, fragment});
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (const std::string failure = CompileFailure({vs, fs}); !failure.empty()) {
            Log::Error(std::string("renderer: shader ") + name + " does not compile: " + failure);
        } else {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            Log::Error(std::string("renderer: shader ") + name + " does not link: " + log);
        }
        glDeleteProgram(program);
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    return ok ? program : 0;
}

/// The unit cube: four vertices per face so every face has its own normal.
void CubeMesh(std::vector<float>& vertices, std::vector<uint16_t>& indices) {
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& f : faces) {
        const Vec3 n(f[0], f[1], f[2]);
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        const Vec3 v = glm::cross(n, u);
        const auto base = uint16_t(vertices.size() / 6);
        const Vec3 corners[4] = {n * 0.5f - u * 0.5f - v * 0.5f, n * 0.5f + u * 0.5f - v * 0.5f,
                                 n * 0.5f + u * 0.5f + v * 0.5f, n * 0.5f - u * 0.5f + v * 0.5f};
        for (const Vec3& c : corners)
            vertices.insert(vertices.end(), {c.x, c.y, c.z, n.x, n.y, n.z});
        // Counter-clockwise seen from outside the face.
        const bool flip =
            glm::dot(glm::cross(corners[1] - corners[0], corners[2] - corners[0]), n) < 0;
        if (flip)
            indices.insert(indices.end(), {base, uint16_t(base + 2), uint16_t(base + 1), base,
                                           uint16_t(base + 3), uint16_t(base + 2)});
        else
            indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                           uint16_t(base + 2), uint16_t(base + 3)});
    }
}

}  // namespace

Vec3 GlRenderer::LightDirection() {
    return glm::normalize(Vec3(-0.45f, 0.8f, -0.6f));
}

GlRenderer::GlRenderer() {
    _boxProgram = Link(kBoxVertex, kBoxFragment, "box");
    _quadProgram = Link(kQuadVertex, kQuadFragment, "quad");
    if (!_boxProgram || !_quadProgram) return;
    _boxViewProj = glGetUniformLocation(_boxProgram, "uViewProjection");
    _boxLight = glGetUniformLocation(_boxProgram, "uLight");
    _boxCamera = glGetUniformLocation(_boxProgram, "uCamera");
    _quadMatrix = glGetUniformLocation(_quadProgram, "uMatrix");
    _quadFont = glGetUniformLocation(_quadProgram, "uFont");

    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    CubeMesh(vertices, indices);
    glGenVertexArrays(1, &_boxVao);
    glBindVertexArray(_boxVao);
    glGenBuffers(1, &_boxVertices);
    glBindBuffer(GL_ARRAY_BUFFER, _boxVertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glGenBuffers(1, &_boxIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _boxIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &_boxInstances);
    glBindBuffer(GL_ARRAY_BUFFER, _boxInstances);
    const GLsizei stride = sizeof(render::BoxInstance);
    for (int i = 0; i < 6; ++i) {
        const GLuint location = GLuint(2 + i);
        const size_t offset = i < 4
                                  ? offsetof(render::BoxInstance, model) + size_t(i) * sizeof(Vec4)
                                  : (i == 4 ? offsetof(render::BoxInstance, color)
                                            : offsetof(render::BoxInstance, size));
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
        glVertexAttribDivisor(location, 1);
    }

    glGenBuffers(1, &_quadIndices);
    for (Batch* b : {&_under, &_over, &_ui}) {
        glGenVertexArrays(1, &b->vao);
        glBindVertexArray(b->vao);
        glGenBuffers(1, &b->vbo);
        glBindBuffer(GL_ARRAY_BUFFER, b->vbo);
        const GLsizei qs = sizeof(render::QuadVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(
            0, 3, GL_FLOAT, GL_FALSE, qs,
            reinterpret_cast<const void*>(offsetof(render::QuadVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, qs,
                              reinterpret_cast<const void*>(offsetof(render::QuadVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, qs,
                              reinterpret_cast<const void*>(offsetof(render::QuadVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, qs,
                              reinterpret_cast<const void*>(offsetof(render::QuadVertex, params)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndices);
    }
    glBindVertexArray(0);
    EnsureQuadIndices(256);

    glGenTextures(1, &_fontTexture);
    glBindTexture(GL_TEXTURE_2D, _fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const uint8_t empty = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &empty);
    _ok = glGetError() == GL_NO_ERROR;
    if (!_ok) Log::Error("renderer: GL resources could not be created");
}

GlRenderer::~GlRenderer() {
    for (Batch* b : {&_under, &_over, &_ui}) {
        if (b->vbo) glDeleteBuffers(1, &b->vbo);
        if (b->vao) glDeleteVertexArrays(1, &b->vao);
    }
    const GLuint buffers[] = {_boxVertices, _boxIndices, _boxInstances, _quadIndices};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    if (_boxVao) glDeleteVertexArrays(1, &_boxVao);
    if (_fontTexture) glDeleteTextures(1, &_fontTexture);
    if (_boxProgram) glDeleteProgram(_boxProgram);
    if (_quadProgram) glDeleteProgram(_quadProgram);
}

void GlRenderer::EnsureQuadIndices(size_t quads) {
    if (quads <= _quadIndexCapacity) return;
    size_t capacity = _quadIndexCapacity ? _quadIndexCapacity : 256;
    while (capacity < quads) capacity *= 2;
    std::vector<uint32_t> indices;
    indices.reserve(capacity * 6);
    for (uint32_t q = 0; q < capacity; ++q) {
        const uint32_t b = q * 4;
        indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    _quadIndexCapacity = capacity;
}

void GlRenderer::UploadQuads(Batch& batch, const render::QuadBatch& quads) {
    const size_t bytes = quads.vertices.size() * sizeof(render::QuadVertex);
    glBindBuffer(GL_ARRAY_BUFFER, batch.vbo);
    if (bytes > batch.capacity) {
        batch.capacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), quads.vertices.data());
}

void GlRenderer::UploadFont(render::FontAtlas& font) {
    if (!font.TakeDirty() && _fontUploaded) return;
    glBindTexture(GL_TEXTURE_2D, _fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, render::FontAtlas::kSize, render::FontAtlas::kSize, 0,
                 GL_RED, GL_UNSIGNED_BYTE, font.Pixels().data());
    _fontUploaded = true;
}

int GlRenderer::DrawQuads(Batch& batch, const render::QuadBatch& quads, const Mat4& matrix) {
    if (quads.Empty()) return 0;
    EnsureQuadIndices(quads.QuadCount());
    UploadQuads(batch, quads);
    glUniformMatrix4fv(_quadMatrix, 1, GL_FALSE, &matrix[0][0]);
    glBindVertexArray(batch.vao);
    glDrawElements(GL_TRIANGLES, GLsizei(quads.QuadCount() * 6), GL_UNSIGNED_INT, nullptr);
    return 1;
}

int GlRenderer::Render(const render::DrawList& list, const render::Letterbox& view,
                       render::FontAtlas* font) {
    if (!_ok) return 0;
    int calls = 0;
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, view.drawableWidth, view.drawableHeight);
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (view.width <= 0 || view.height <= 0) return 0;

    glViewport(view.x, view.y, view.width, view.height);
    glScissor(view.x, view.y, view.width, view.height);
    glEnable(GL_SCISSOR_TEST);
    const Color& bg = list.hasCamera ? list.background : Color{0, 0, 0, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);

    if (font) UploadFont(*font);
    glUseProgram(_quadProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _fontTexture);
    glUniform1i(_quadFont, 0);
    if (list.hasCamera) calls += DrawQuads(_under, list.under, list.viewProjection);

    if (list.hasCamera && !list.boxes.empty()) {
        if (list.ClipsBoxes()) {
            // Only over the board's frame (the view's scissor already holds the rest).
            const int x0 = view.x + int(std::floor(list.boxClipMin.x));
            const int y0 = view.y + int(std::floor(list.boxClipMin.y));
            const int x1 = view.x + int(std::ceil(list.boxClipMax.x));
            const int y1 = view.y + int(std::ceil(list.boxClipMax.y));
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        }
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(list.mirrored ? GL_CW : GL_CCW);
        glUseProgram(_boxProgram);
        glUniformMatrix4fv(_boxViewProj, 1, GL_FALSE, &list.viewProjection[0][0]);
        const Vec3 light = LightDirection();
        glUniform3f(_boxLight, light.x, light.y, light.z);
        glUniform3f(_boxCamera, list.cameraPosition.x, list.cameraPosition.y,
                    list.cameraPosition.z);
        glBindVertexArray(_boxVao);
        glBindBuffer(GL_ARRAY_BUFFER, _boxInstances);
        const size_t bytes = list.boxes.size() * sizeof(render::BoxInstance);
        if (bytes > _instanceCapacity) {
            _instanceCapacity = bytes * 2;
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_instanceCapacity), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), list.boxes.data());
        glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr,
                                GLsizei(list.boxes.size()));
        ++calls;
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glUseProgram(_quadProgram);
        glScissor(view.x, view.y, view.width, view.height);
    }

    if (list.hasCamera) calls += DrawQuads(_over, list.over, list.viewProjection);
    calls += DrawQuads(_ui, list.ui, list.uiProjection);

    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
#ifndef NDEBUG
    // Debug builds only: asking for the error waits for the GPU (in a browser, a round trip to
    // its GPU process), which would cost a phone most of its frame.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR && !_errorLogged) {
        _errorLogged = true;  // once: a broken driver would otherwise flood the log every frame
        Log::Error("renderer: GL error " + std::to_string(error) + " while drawing a frame");
    }
#endif
    return calls;
}

}  // namespace upshot::sdl
