/*
 * Turns a render::DrawList into OpenGL ES 3.0 calls with two shader programs: one draws lit cubes
 * as instances of a single mesh, the other draws quads whose look comes from a table of art or
 * from the font texture. The constructor builds the programs, buffers and textures and fixes the
 * state that frames leave alone. Render then clears, uploads what changed, and draws the quads
 * under the boxes, the boxes, the quads over them and the interface, in that order. The small
 * setters keep a copy of the GL state in _state and skip calls that would change nothing, so other
 * code that alters this state on the same context leaves the copy stale and a needed call may be
 * skipped. The context has to be current for construction, rendering and destruction alike.
 */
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

/// The box shader's vertex stage, after its version and ArtDefines.
const char* const kBoxVertex = R"(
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

/// What every fragment shader starts with after its version and ArtDefines: the precision, and
/// the distance functions of the shapes drawn procedurally (the cubes' symbols, the sprites' art).
const char* const kFragmentPrelude = R"(precision highp float;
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

/// The quad shader's vertex stage, after its version and ArtDefines. It hands the fragment
/// stage the rows of its look that the shape reads at every pixel (a read of the table at a
/// computed index costs a software GL a gather per pixel): rows 0 to 8 for a box; for a band
/// rows 0, 7 and 9 (in slot 1); for a radial glow rows 0, 10 and 11 (in slots 1 and 2).
const char* const kQuadVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aParams;
uniform mat4 uMatrix;
layout(std140) uniform Arts {
    vec4 uArt[ART_PACKED];
};
out vec2 vUv;
out vec4 vColor;
flat out vec4 vParams;
out vec2 vWorld;
flat out vec4 vA0, vA1, vA2, vA3, vA4, vA5, vA6, vA7, vA8;
void main() {
    gl_Position = uMatrix * vec4(aPosition, 1.0);
    vUv = aUv;
    vColor = aColor;
    vParams = aParams;
    vWorld = aPosition.xy;
    int o = int(aParams.x + 0.5) * ART_STRIDE;
    vA0 = uArt[o];
    int shape = int(vA0.x + 0.5);
    vA3 = vA4 = vA5 = vA6 = vA8 = vec4(0.0);
    if (shape == SHAPE_RADIAL) {
        vA1 = uArt[o + 10];
        vA2 = uArt[o + 11];
        vA7 = vec4(0.0);
    } else if (shape == SHAPE_BAND) {
        vA1 = uArt[o + 9];
        vA2 = vec4(0.0);
        vA7 = uArt[o + 7];
    } else {
        vA1 = uArt[o + 1];
        vA2 = uArt[o + 2];
        vA3 = uArt[o + 3];
        vA4 = uArt[o + 4];
        vA5 = uArt[o + 5];
        vA6 = uArt[o + 6];
        vA7 = uArt[o + 7];
        vA8 = uArt[o + 8];
    }
}
)";

/// The quad shader's fragment stage, after kFragmentPrelude and the layout of the art table
/// (ArtDefines). Every quad names its look in the table (SpriteArtTable's packed layout); the
/// shape programs are generic, the looks are data.
const char* const kQuadFragment = R"(in vec2 vUv;
in vec4 vColor;
flat in vec4 vParams;
in vec2 vWorld;
flat in vec4 vA0, vA1, vA2, vA3, vA4, vA5, vA6, vA7, vA8;
uniform sampler2D uFont;
layout(std140) uniform Arts {
    vec4 uArt[ART_PACKED];
};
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
// The distance to icon part `j` at `q`.
float Part(int j, vec2 q) {
    vec4 k = uArt[ART_PARTS_AT + 2 * j];
    vec4 ab = uArt[ART_PARTS_AT + 2 * j + 1];
    int kind = int(k.x + 0.5);
    float d;
    if (kind == PART_SEGMENT) d = Segment(q, ab.xy, ab.zw, k.y);
    else if (kind == PART_BOX) d = RoundBox(q - ab.xy, ab.zw, k.y);
    else if (kind == PART_CIRCLE) d = length(q - ab.xy) - k.y;
    else d = Triangle(q - ab.xy, k.y);
    return k.z > 0.0 ? abs(d) - k.z : d;
}
// The distance to the union of `count` parts from `first`.
float Parts(float first, float count, vec2 q) {
    float d = 1e9;
    int f = int(first + 0.5), n = int(count + 0.5);
    for (int j = 0; j < n; ++j) d = min(d, Part(f + j, q));
    return d;
}

void main() {
    int o = int(vParams.x + 0.5) * ART_STRIDE;
    vec4 a0 = vA0;
    int shape = int(a0.x + 0.5);
    vec2 size = vParams.yz;
    float radius = vParams.w;
    vec2 p = (vUv - 0.5) * size;
    vec4 c = vColor;
    float alpha = 1.0;  // the shape's own opacity, times the colour's at the end
    if (shape == SHAPE_BOX) {
        float blur = a0.y;
        float d = RoundBox(p, size * 0.5 - radius * blur, radius * (1.0 - 0.5 * blur));
        vec4 a1 = vA1;
        if (a1.x != 1.0 || a1.y != 0.0) c.rgb *= a1.x + a1.y * vUv.y;
        vec4 a2 = vA2;
        if (a1.z != 0.0) c.rgb += vec3(a1.z) * smoothstep(a1.w, a2.x, vUv.y);
        if (a2.y > 0.0) {  // lines between the cells
            vec2 f = fract(vWorld * a2.y + 0.5);
            float toLine = min(min(f.x, 1.0 - f.x), min(f.y, 1.0 - f.y));
            float line =
                1.0 - smoothstep(a2.z, a2.z + max(fwidth(toLine), 1e-4) * 1.5, toLine);
            vec4 tone = vA3;
            c.rgb = mix(c.rgb, c.rgb * tone.x + tone.yzw, line * a2.w);
        }
        vec4 a4 = vA4;
        float rim = 0.0;
        if (a4.w > 0.0) {
            vec4 a5 = vA5;
            rim = 1.0 - smoothstep(a5.x, a5.y, -d);
        }
        if (a4.z != 1.0) {
            float inner = 1.0 - smoothstep(a4.x, a4.y, -d);
            c.rgb = mix(c.rgb, c.rgb * a4.z, inner * (1.0 - rim));
        }
        if (a4.w > 0.0) {
            vec4 tone = vA6;
            c.rgb = mix(c.rgb, c.rgb * tone.x + tone.yzw, rim * a4.w);
        }
        alpha = blur > 0.0 ? 1.0 - smoothstep(-radius * blur, radius * blur, d) : Cover(d);
        vec4 a7 = vA7;
        if (a7.x > 0.0) {  // diagonal stripes
            vec4 a8 = vA8;
            float stripe = smoothstep(0.45, 0.55, abs(fract((p.x + p.y) * a7.x) - 0.5) * 2.0);
            float glow = a7.y + (1.0 - a7.y) * (1.0 - abs(vUv.y - 0.5) * 2.0);
            c.rgb *= mix(a8.x, a8.y, stripe);
            alpha = alpha * mix(a8.z, a8.w, stripe) * glow;
        }
    } else if (shape == SHAPE_BAND) {  // its length along local x
        vec4 a7 = vA7;
        vec4 a9 = vA1;
        float across = abs(vUv.y - 0.5) * 2.0;
        float core = 1.0 - across * across;
        float edges = smoothstep(0.75, 0.95, across) * (1.0 - smoothstep(0.95, 1.0, across));
        alpha = core * a7.z + edges * a7.w;
        if (a9.x > 0.0)
            alpha *= smoothstep(0.0, a9.x, vUv.x) * smoothstep(0.0, a9.x, 1.0 - vUv.x);
        if (a9.y > 0.0) {
            float dash = smoothstep(0.35, 0.5, abs(fract(vWorld.x * a9.y) - 0.5) * 2.0);
            alpha *= mix(a9.z, 1.0, dash);
        }
    } else if (shape == SHAPE_RADIAL) {
        vec4 a10 = vA1;
        vec4 a11 = vA2;
        c.rgb *= a11.x - a11.y * length((vUv - a10.xy) * a10.zw);
    } else if (shape == SHAPE_TEXT) {  // distance-field glyph with a dark outline
        float dist = texture(uFont, vUv).r;
        float w = max(fwidth(dist) * 0.7, 0.004);
        float fill = smoothstep(0.5 - w, 0.5 + w, dist);
        float outline = smoothstep(0.32 - w, 0.32 + w, dist);
        vec3 ink = vec3(0.04, 0.05, 0.12);
        c.rgb = mix(ink, c.rgb, fill);
        alpha = max(fill, outline * 0.85);
    } else if (shape == SHAPE_NONE) {
        alpha = 0.0;
    }
    int placement = int(a0.z + 0.5);
    if (placement != ICON_NONE) {
        vec2 q = placement == ICON_ENDS
                     ? vec2(abs(p.x) - (size.x * 0.5 - size.y * a0.w), p.y) / size.y
                     : vUv;
        vec4 parts = uArt[o + 12];
        vec4 a13 = uArt[o + 13];
        vec4 a14 = uArt[o + 14];
        vec3 fillColor = uArt[o + 15].rgb * (a13.w > 0.5 ? c.rgb : vec3(1.0));
        float d = Parts(parts.x, parts.y, q);
        float fill = Cover(d + a13.x);
        float body = Cover(d - a13.y);
        vec3 under = c.rgb;
        float underA = alpha;
        if (a14.w > 0.0) {  // a black drop shadow over the shape, under the icon
            vec4 a16 = uArt[o + 16];
            float shade =
                (1.0 - smoothstep(a16.z, a16.w, Parts(parts.x, parts.y, q + a16.xy))) * a14.w;
            underA = max(underA, shade);
            under = mix(under, vec3(0.0), shade / max(underA, 1e-4));
        }
        vec3 icon = mix(a14.rgb, fillColor, fill);
        float a = max(body, underA);
        vec3 rgb = mix(under, icon, body / max(a, 1e-4));
        if (parts.w > 0.0) {  // the halo, under the icon
            float haloA = Cover(Parts(parts.z, parts.w, q)) * a13.z * (1.0 - body);
            rgb = mix(rgb, fillColor, haloA / max(a + haloA, 1e-4));
            a = max(a, haloA);
        }
        c.rgb = rgb;
        alpha = a;
    }
    c.a *= alpha;
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

/// The sizes of the art table and the numbers of the shapes, parts and placements, for the quad
/// shader, from the engine's own definitions.
std::string ArtDefines() {
    std::string s;
    // A preprocessor directive ends with its line, so the newline is part of every entry; without
    // it the next define would become part of this one's value.
    auto define = [&s](const char* name, int value) {
        s += std::string("#define ") + name + " " + std::to_string(value) + "\n";
    };
    define("ART_PACKED", SpriteArtTable::kPackedSize);
    define("ART_STRIDE", SpriteArtTable::kStride);
    define("ART_PARTS_AT", SpriteArtTable::kPartsAt);
    define("SHAPE_NONE", int(ArtShape::None));
    define("SHAPE_BOX", int(ArtShape::Box));
    define("SHAPE_BAND", int(ArtShape::Band));
    define("SHAPE_RADIAL", int(ArtShape::Radial));
    define("SHAPE_TEXT", int(ArtShape::Text));
    // Triangle has no define because Part() in the quad shader takes any kind but these three as a
    // triangle. A new kind of part needs a define here and a branch there, or it is drawn as a
    // triangle.
    define("PART_SEGMENT", int(IconPart::Kind::Segment));
    define("PART_BOX", int(IconPart::Kind::Box));
    define("PART_CIRCLE", int(IconPart::Kind::Circle));
    // Any placement other than these two is handled by the shader's last case, which lays the icon
    // out in the quad's own 0 to 1 coordinates.
    define("ICON_NONE", int(SpriteIcon::Placement::None));
    define("ICON_ENDS", int(SpriteIcon::Placement::Ends));
    return s;
}

/// Starts compiling the concatenation of `sources` (GL joins the strings as one text). Its
/// status is asked only when the program does not link: each question waits for the GL (in a
/// browser, a round trip to its GPU process), and a first frame needs its shaders anyway.
uint32_t Compile(GLenum type, std::initializer_list<const char*> sources) {
    const GLuint shader = glCreateShader(type);
    // With no array of lengths, GL reads each string up to its terminating zero, so every source
    // has to be a C string that lives until this call returns; GL keeps its own copy.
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
        // The zeroed buffer makes a missing log read as an empty string. The caller takes an empty
        // result to mean that both shaders compiled, so a failure without a log still has to
        // return some text.
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        return log[0] ? log : "no log";
    }
    return "";
}

// Builds a program from the two stages and returns its name, or 0 after logging why it failed.
// Both stages get the same defines, which keeps the Arts block declared with one size in the
// vertex and the fragment stage of the quad shader; a mismatch there would fail to link. `name`
// serves the log alone.
uint32_t Link(const char* vertex, const char* fragment, const char* name) {
    const std::string defines = ArtDefines();
    // GLSL ES wants the version directive before anything else, so it is a string of its own ahead
    // of the defines.
    const GLuint vs = Compile(GL_VERTEX_SHADER, {"#version 300 es\n", defines.c_str(), vertex});
    const GLuint fs = Compile(GL_FRAGMENT_SHADER,
                              {"#version 300 es\n", defines.c_str(), kFragmentPrelude, fragment});
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = 0;
    // A shader that did not compile makes the link fail too, so this one question covers both
    // stages and the link itself.
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        // The shaders are asked first because a link that fails over a broken stage says little
        // about the cause; the program's own log matters once both stages have compiled.
        if (const std::string failure = CompileFailure({vs, fs}); !failure.empty()) {
            Log::Error(std::string("renderer: shader ") + name + " does not compile: " + failure);
        } else {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            Log::Error(std::string("renderer: shader ") + name + " does not link: " + log);
        }
        glDeleteProgram(program);
    }
    // Deleting an attached shader merely marks it: GL frees it together with the program that
    // holds it. It has to come after CompileFailure, which still reads the shaders' logs.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return ok ? program : 0;
}

/// The unit cube: four vertices per face so every face has its own normal.
void CubeMesh(std::vector<float>& vertices, std::vector<uint16_t>& indices) {
    // Six faces of four vertices give 24 vertices of six floats (position, then normal) and 36
    // indices. The constructor's attribute layout and the index count in Render's instanced draw
    // depend on these numbers.
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& f : faces) {
        const Vec3 n(f[0], f[1], f[2]);
        // u has to be an axis that is not parallel to the normal, or the cross product below would
        // be zero and the face would collapse. The top and bottom faces take x, the others y.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        const Vec3 v = glm::cross(n, u);
        // The index of this face's first vertex, from six floats a vertex: the third face starts
        // with 48 floats stored, so its base is 8.
        const auto base = uint16_t(vertices.size() / 6);
        // The corners go round the face, so the triangles 0-1-2 and 0-2-3 share a diagonal and
        // cover it once. For the +x face u is +y and v is +z, and the corners are (0.5, -0.5,
        // -0.5), (0.5, 0.5, -0.5), (0.5, 0.5, 0.5) and (0.5, -0.5, 0.5).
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
    // Points from the scene towards the light, since the shader takes its dot product with the
    // surface normal as the brightness. The shader does not normalise it, so the unit length has
    // to come from here: about (-0.41, 0.73, -0.55).
    return glm::normalize(Vec3(-0.45f, 0.8f, -0.6f));
}

// Calls GL directly rather than through the setters, so the end of this function has to put the GL
// back to what _state holds. _ok is assigned at the very end; an early return leaves it at its
// initial value.
GlRenderer::GlRenderer() {
    _boxProgram = Link(kBoxVertex, kBoxFragment, "box");
    _quadProgram = Link(kQuadVertex, kQuadFragment, "quad");
    // If just one program was built, its name stays in the member and the destructor deletes it.
    if (!_boxProgram || !_quadProgram) return;
    _boxViewProj = glGetUniformLocation(_boxProgram, "uViewProjection");
    _boxLight = glGetUniformLocation(_boxProgram, "uLight");
    _boxCamera = glGetUniformLocation(_boxProgram, "uCamera");
    _quadMatrix = glGetUniformLocation(_quadProgram, "uMatrix");
    _quadFont = glGetUniformLocation(_quadProgram, "uFont");
    const GLuint artsBlock = glGetUniformBlockIndex(_quadProgram, "Arts");
    if (artsBlock == GL_INVALID_INDEX) {
        Log::Error("renderer: the quad shader has no art table");
        return;
    }
    // Binding point 0 links the shader's block to the buffer: the glBindBufferBase calls here and
    // in UploadArts have to use the same number.
    glUniformBlockBinding(_quadProgram, artsBlock, 0);
    glGenBuffers(1, &_artBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, _artBuffer);
    // Room for the whole packed table, without contents: UploadArts fills it later with
    // glBufferSubData, which cannot enlarge a buffer. An std140 array of vec4 has a stride of 16
    // bytes, so a plain row of Vec4 matches the shader's layout.
    glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(SpriteArtTable::kPackedSize * sizeof(Vec4)), nullptr,
                 GL_STATIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, _artBuffer);

    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    CubeMesh(vertices, indices);
    glGenVertexArrays(1, &_boxVao);
    // The vertex array records the attribute layouts and the element buffer set while it is bound,
    // so Render gets the whole box setup back with a single bind.
    glBindVertexArray(_boxVao);
    glGenBuffers(1, &_boxVertices);
    glBindBuffer(GL_ARRAY_BUFFER, _boxVertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // The normal follows the three floats of the position, hence the offset of 12 bytes in a
    // stride of 24.
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glGenBuffers(1, &_boxIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _boxIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &_boxInstances);
    // glVertexAttribPointer ties an attribute to the array buffer bound at that moment, so the
    // instance buffer has to be bound before the loop. The tie is to the buffer's name: when
    // Render gives the buffer a larger store, the layout stays valid.
    glBindBuffer(GL_ARRAY_BUFFER, _boxInstances);
    const GLsizei stride = sizeof(render::BoxInstance);
    for (int i = 0; i < 6; ++i) {
        const GLuint location = GLuint(2 + i);
        // A mat4 does not fit one attribute, so its four columns take locations 2 to 5, followed
        // by the colour at 6 and the size at 7. For i = 2 that is location 4, 32 bytes into the
        // model matrix.
        const size_t offset = i < 4
                                  ? offsetof(render::BoxInstance, model) + size_t(i) * sizeof(Vec4)
                                  : (i == 4 ? offsetof(render::BoxInstance, color)
                                            : offsetof(render::BoxInstance, size));
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
        // Advances the attribute once per box instead of once per vertex, so all 24 vertices of a
        // cube read the same instance.
        glVertexAttribDivisor(location, 1);
    }

    glGenBuffers(1, &_quadIndices);
    glGenVertexArrays(1, &_quadVao);
    glBindVertexArray(_quadVao);
    glGenBuffers(1, &_quadVertices);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVertices);
    // The offsets come from the struct itself, so its fields may move; their component counts (3,
    // 2, 4, 4) and the locations have to stay in step with the inputs of kQuadVertex.
    const GLsizei qs = sizeof(render::QuadVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, qs,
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
    // Bound while _quadVao is still bound, which stores the element buffer in it. DrawQuads relies
    // on that and binds no index buffer of its own.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndices);
    // EnsureQuadIndices goes through the cached BindVertexArray, which does not know of the direct
    // binds above. Unbinding here makes its record of no vertex array true before that call.
    glBindVertexArray(0);
    EnsureQuadIndices(256);

    glGenTextures(1, &_fontTexture);
    glBindTexture(GL_TEXTURE_2D, _fontTexture);
    // The default minifying filter wants mipmaps, and without them the texture would count as
    // incomplete. Linear filtering also gives the text shader a distance that changes smoothly
    // between texels, which its soft edges need.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const uint8_t empty = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A single zero texel keeps the texture complete until UploadFont puts the atlas in its place.
    // Text drawn before that reads a distance of 0, far outside a glyph, so its pixels come out
    // transparent and are discarded.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &empty);

    // The state no frame changes, set once: the font on texture unit 0 (the only texture), the
    // light, the blending of the quads, the depth test of the boxes. The depth mask stays on:
    // with the depth test off nothing writes depth anyway.
    glActiveTexture(GL_TEXTURE0);
    // glUniform calls act on the program in use, so each program is made current before its
    // constants are set. The values stay with the program and need no repeat per frame.
    glUseProgram(_quadProgram);
    glUniform1i(_quadFont, 0);
    glUseProgram(_boxProgram);
    const Vec3 light = LightDirection();
    glUniform3f(_boxLight, light.x, light.y, light.z);
    // The colour is blended by alpha, but the alpha channel takes the source at full weight so
    // that an opaque target stays opaque: alpha 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, where the
    // colour's factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClearDepthf(1);
    glCullFace(GL_BACK);
    // And the state frames change, to the values _state starts from.
    glViewport(0, 0, 0, 0);
    // Each value in this group has to equal the initial value of its field in _state. Were they to
    // differ, the first setter call asking for the recorded value would be skipped and the GL
    // would keep the other one.
    glScissor(0, 0, 0, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glClearColor(0, 0, 0, 0);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Uniforms start at zero, as _state's copies of them do.
    _ok = glGetError() == GL_NO_ERROR;
    // GL keeps an error until it is read, so one question stands for all the calls above, and also
    // for an error left over from before the constructor. With _ok false, Render returns before it
    // touches the GL.
    if (!_ok) Log::Error("renderer: GL resources could not be created");
}

// Needs the context the objects were made in to be current, so the renderer has to go before its
// GlContext does. The checks for zero pass over objects that were not created, as after an early
// return of the constructor.
GlRenderer::~GlRenderer() {
    const GLuint buffers[] = {_boxVertices, _boxIndices,   _boxInstances,
                              _quadIndices, _quadVertices, _artBuffer};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    for (GLuint a : {_boxVao, _quadVao})
        if (a) glDeleteVertexArrays(1, &a);
    if (_fontTexture) glDeleteTextures(1, &_fontTexture);
    if (_boxProgram) glDeleteProgram(_boxProgram);
    if (_quadProgram) glDeleteProgram(_quadProgram);
}

// Compares with the copy in _state and calls GL when something differs, then updates the copy
// through the pointer. The other setters follow the same pattern. The origin is the lower left
// corner, as in GL.
void GlRenderer::SetViewport(int x, int y, int width, int height) {
    int* v = _state.viewport;
    if (v[0] == x && v[1] == y && v[2] == width && v[3] == height) return;
    glViewport(x, y, width, height);
    v[0] = x, v[1] = y, v[2] = width, v[3] = height;
}

// The rectangle is remembered apart from the scissor test: it may be set while the test is off and
// takes effect once SetScissorTest turns it on.
void GlRenderer::SetScissor(int x, int y, int width, int height) {
    int* s = _state.scissor;
    if (s[0] == x && s[1] == y && s[2] == width && s[3] == height) return;
    glScissor(x, y, width, height);
    s[0] = x, s[1] = y, s[2] = width, s[3] = height;
}

namespace {
// `state` is a reference to the capability's flag in _state, so the record changes together with
// the GL and the four callers need no bookkeeping of their own.
void SetCapability(GLenum capability, bool& state, bool on) {
    if (state == on) return;
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
    state = on;
}
}  // namespace

void GlRenderer::SetScissorTest(bool on) {
    SetCapability(GL_SCISSOR_TEST, _state.scissorTest, on);
}

void GlRenderer::SetBlend(bool on) {
    SetCapability(GL_BLEND, _state.blend, on);
}

void GlRenderer::SetDepthTest(bool on) {
    SetCapability(GL_DEPTH_TEST, _state.depthTest, on);
}

void GlRenderer::SetCullFace(bool on) {
    SetCapability(GL_CULL_FACE, _state.cullFace, on);
}

void GlRenderer::SetClearColor(const Color& c) {
    // A reference into _state, so it is read for the comparison before the assignment below
    // overwrites it.
    const Color& k = _state.clearColor;
    if (k.r == c.r && k.g == c.g && k.b == c.b && k.a == c.a) return;
    glClearColor(c.r, c.g, c.b, c.a);
    _state.clearColor = c;
}

// The glUniform calls in DrawQuads and Render act on the program in use, so they come after this
// one.
void GlRenderer::UseProgram(uint32_t program) {
    if (_state.program == program) return;
    glUseProgram(program);
    _state.program = program;
}

// Switching the vertex array also switches the element buffer, which belongs to it. The array
// buffer binding does not, and BindArrayBuffer can therefore keep its own record across these
// switches.
void GlRenderer::BindVertexArray(uint32_t vertexArray) {
    if (_state.vertexArray == vertexArray) return;
    glBindVertexArray(vertexArray);
    _state.vertexArray = vertexArray;
}

void GlRenderer::BindArrayBuffer(uint32_t buffer) {
    if (_state.arrayBuffer == buffer) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    _state.arrayBuffer = buffer;
}

// Makes the shared index buffer long enough for `quads` quads. The pattern is the same for
// whatever quads are drawn, so the buffer is written again when it has to grow and otherwise left
// alone; it does not shrink.
void GlRenderer::EnsureQuadIndices(size_t quads) {
    if (quads <= _quadIndexCapacity) return;
    // Growth goes by doubling, so a slowly rising count seldom causes a rewrite: 600 quads with a
    // capacity of 256 lead to 512 and then 1024.
    size_t capacity = _quadIndexCapacity ? _quadIndexCapacity : 256;
    while (capacity < quads) capacity *= 2;
    std::vector<uint32_t> indices;
    indices.reserve(capacity * 6);
    for (uint32_t q = 0; q < capacity; ++q) {
        // Four vertices a quad, in order round its outline: quad 2 starts at vertex 8 and gives 8,
        // 9, 10 and 8, 10, 11. The indices are 32 bits wide because 16 bits would end at 16384
        // quads; DrawQuads has to name the same type.
        const uint32_t b = q * 4;
        indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    // The element buffer binding belongs to the bound vertex array: none while it is filled.
    BindVertexArray(0);
    // _quadVao already refers to this buffer by name, so it sees the new contents without being
    // set up again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    _quadIndexCapacity = capacity;
}

// Puts the three batches into one vertex buffer in the order under, over, ui. Render works out the
// first quad of each batch from that order, so the two have to change together.
void GlRenderer::UploadQuads(const render::DrawList& list) {
    const std::vector<render::QuadVertex>* parts[] = {&list.under.vertices, &list.over.vertices,
                                                      &list.ui.vertices};
    const std::vector<render::QuadVertex>* only = nullptr;
    // `filled` counts the batches that hold anything, and `only` ends up at the last of them,
    // which is the sole one when `filled` is 1.
    size_t count = 0, filled = 0;
    for (const auto* part : parts)
        if (!part->empty()) {
            count += part->size();
            only = part;
            ++filled;
        }
    // With nothing to draw the buffer keeps its old contents, which no draw reads, since DrawQuads
    // returns on a count of zero. It also keeps `only` from being used while null.
    if (count == 0) return;
    // One batch goes up as it is; more are put in a row first (a copy costs less than a call).
    const render::QuadVertex* data = only->data();
    if (filled > 1) {
        // Clearing a vector keeps its memory, so after the first busy frames the copy usually
        // needs no allocation.
        _quadStage.clear();
        for (const auto* part : parts)
            _quadStage.insert(_quadStage.end(), part->begin(), part->end());
        data = _quadStage.data();
    }
    const size_t bytes = count * sizeof(render::QuadVertex);
    BindArrayBuffer(_quadVertices);
    if (bytes > _quadCapacity) {
        // Twice the need, so the store is not replaced at each small rise: 40 KB reserves 80 KB,
        // and the next growth comes past 80. glBufferData drops the old contents, which does no
        // harm because the whole frame's vertices are written right after.
        _quadCapacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_quadCapacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
}

void GlRenderer::UploadArts(const std::shared_ptr<const SpriteArtTable>& arts) {
    // A table is fixed once made: a new one comes with a new scene, not every frame.
    if (!arts || arts == _uploadedArts) return;
    glBindBuffer(GL_UNIFORM_BUFFER, _artBuffer);
    // The packed table must not be larger than the kPackedSize rows reserved in the constructor,
    // or GL rejects the write and the old looks remain.
    glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(arts->Packed().size() * sizeof(Vec4)),
                    arts->Packed().data());
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, _artBuffer);
    // Holding the shared pointer keeps the uploaded table alive. Its address can then not be
    // reused by a newer table, which the comparison of pointers above would take for the one
    // already on the GPU.
    _uploadedArts = arts;
}

// Brings the font texture up to date with the atlas: all of it the first time, afterwards just the
// rows that changed.
void GlRenderer::UploadFont(render::FontAtlas& font) {
    // The range is copied before TakeDirty is called. TakeDirty stands left of the && so that it
    // is also called on the first upload, which sends everything whatever the flag says.
    const auto [first, end] = font.DirtyRows();
    if (!font.TakeDirty() && _fontUploaded) return;
    // The font is the only texture, bound to unit 0 since the start.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    constexpr int kSize = render::FontAtlas::kSize;
    // The first upload replaces the single texel from the constructor and gives the texture its
    // full size, which the partial updates below need. Those start at byte first * kSize, as a
    // pixel is one byte: rows 128 to 160 send 32 rows from byte 128 * kSize on.
    if (!_fontUploaded) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     font.Pixels().data());
    } else if (end > first) {
        // New glyphs fill a shelf or two of the megabyte: only those rows go to the GPU.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, kSize, end - first, GL_RED, GL_UNSIGNED_BYTE,
                        font.Pixels().data() + size_t(first) * kSize);
    }
    _fontUploaded = true;
}

// Draws `count` quads from quad number `first` of the shared buffer and returns the number of draw
// calls made, 0 or 1. EnsureQuadIndices and UploadQuads have to run earlier in the frame, so that
// the indices and vertices in that range exist.
int GlRenderer::DrawQuads(size_t first, size_t count, const Mat4& matrix) {
    if (count == 0) return 0;
    UseProgram(_quadProgram);
    // A uniform keeps its value while another program is in use, so the copy stays right across
    // the box pass. The world and the interface may use different matrices, in which case it is
    // sent again when the draw moves from one to the other.
    if (_state.quadMatrix != matrix) {
        glUniformMatrix4fv(_quadMatrix, 1, GL_FALSE, &matrix[0][0]);
        _state.quadMatrix = matrix;
    }
    BindVertexArray(_quadVao);
    // The offset is in bytes: first = 10 starts at 10 * 6 * 4 = 240, and count = 3 reads 18
    // indices. The indices hold absolute vertex numbers, so the vertex layout needs no offset.
    glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(first * 6 * sizeof(uint32_t)));
    return 1;
}

// Draws one frame into the framebuffer that is bound and returns the number of draw calls. It
// returns 0 without drawing when the renderer is not ready or the view is empty.
int GlRenderer::Render(const render::DrawList& list, const render::Letterbox& view,
                       render::FontAtlas* font) {
    if (!_ok) return 0;
    int calls = 0;
    // Without a camera the world is left out and the interface stands on black.
    const Color& bg = list.hasCamera ? list.background : Color{0, 0, 0, 1};
    const bool whole = view.x == 0 && view.y == 0 && view.width == view.drawableWidth &&
                       view.height == view.drawableHeight;
    // glClear obeys the scissor rectangle, so the test has to be off for the clear to reach the
    // whole target.
    SetScissorTest(false);
    if (whole && view.width > 0 && view.height > 0) {
        // No bars: one clear of the background and the depth.
        SetViewport(0, 0, view.width, view.height);
        SetClearColor({bg.r, bg.g, bg.b, 1});
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // With bars, the whole drawable becomes black first and the view's rectangle then gets the
        // background. In a drawable 1200 wide, a view of 1080 at x = 60 leaves 60 black pixels on
        // either side.
        SetViewport(0, 0, view.drawableWidth, view.drawableHeight);
        SetClearColor({0, 0, 0, 1});
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The frame stays black and nothing is uploaded, so changed font rows remain marked for a
        // later frame. The scissor test is still off at this point.
        if (view.width <= 0 || view.height <= 0) return 0;
        SetViewport(view.x, view.y, view.width, view.height);
        // The viewport does not limit glClear; the scissor does. It stays on for the drawing too,
        // so nothing spills into the bars.
        SetScissor(view.x, view.y, view.width, view.height);
        SetScissorTest(true);
        SetClearColor({bg.r, bg.g, bg.b, 1});
        // The depth was cleared over the whole drawable above, so the colour is enough here.
        glClear(GL_COLOR_BUFFER_BIT);
    }

    SetBlend(true);
    // Quads have no depth among themselves: later ones cover earlier ones, so the order in the
    // list decides. They leave the depth buffer untouched, and the boxes therefore cover all quads
    // drawn before them.
    SetDepthTest(false);
    SetCullFace(false);
    if (font) UploadFont(*font);
    UploadArts(list.arts);
    // Counted even when there is no camera and these quads are not drawn: UploadQuads places them
    // in the buffer regardless, and the interface's offset has to skip them.
    const size_t under = list.under.QuadCount(), over = list.over.QuadCount();
    EnsureQuadIndices(under + over + list.ui.QuadCount());
    UploadQuads(list);
    if (list.hasCamera) calls += DrawQuads(0, under, list.viewProjection);

    if (list.hasCamera && !list.boxes.empty()) {
        if (list.ClipsBoxes()) {
            // Only over the board's frame, which lies inside the view.
            const int x0 = view.x + int(std::floor(list.boxClipMin.x));
            const int y0 = view.y + int(std::floor(list.boxClipMin.y));
            const int x1 = view.x + int(std::ceil(list.boxClipMax.x));
            const int y1 = view.y + int(std::ceil(list.boxClipMax.y));
            // GL rejects a negative width or height and would keep the previous rectangle; an
            // inverted clip becomes an empty one instead, which hides the boxes.
            SetScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
            SetScissorTest(true);
        }
        // Boxes replace what lies behind them, and the depth test sorts out which is in front, so
        // they may come in any order. With blending off their alpha is written to the target as it
        // is.
        SetBlend(false);
        SetDepthTest(true);
        SetCullFace(true);
        // A mirrored view reverses the winding of the triangles on screen. Without the switch,
        // culling would remove the outer faces and show the insides of the cubes.
        if (_state.clockwise != list.mirrored) {
            glFrontFace(list.mirrored ? GL_CW : GL_CCW);
            _state.clockwise = list.mirrored;
        }
        UseProgram(_boxProgram);
        if (_state.boxViewProjection != list.viewProjection) {
            glUniformMatrix4fv(_boxViewProj, 1, GL_FALSE, &list.viewProjection[0][0]);
            _state.boxViewProjection = list.viewProjection;
        }
        // The position serves the highlights and decides which face shows its symbol. It is
        // compared apart from the matrix, and either may be sent without the other.
        if (_state.boxCamera != list.cameraPosition) {
            glUniform3f(_boxCamera, list.cameraPosition.x, list.cameraPosition.y,
                        list.cameraPosition.z);
            _state.boxCamera = list.cameraPosition;
        }
        BindVertexArray(_boxVao);
        // The draw itself finds the instances through _boxVao; this binding is for the two upload
        // calls below, which write to the bound array buffer.
        BindArrayBuffer(_boxInstances);
        const size_t bytes = list.boxes.size() * sizeof(render::BoxInstance);
        if (bytes > _instanceCapacity) {
            // The store grows to twice the need, as for the quads, and the frame's instances are
            // then written from its start.
            _instanceCapacity = bytes * 2;
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_instanceCapacity), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), list.boxes.data());
        // One call draws all boxes: 36 indices are the 6 faces of CubeMesh with 2 triangles each,
        // and their type matches its uint16_t.
        glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr,
                                GLsizei(list.boxes.size()));
        ++calls;
        // Back to the state set before the first quads, which the remaining two batches rely on.
        SetCullFace(false);
        SetDepthTest(false);
        SetBlend(true);
        if (list.ClipsBoxes()) {
            // The clip was meant for the boxes alone. A view that fills the drawable had no
            // scissor before, while one with bars needs its own rectangle back to protect them.
            if (whole)
                SetScissorTest(false);
            else
                SetScissor(view.x, view.y, view.width, view.height);
        }
    }

    if (list.hasCamera) calls += DrawQuads(under, over, list.viewProjection);
    // The interface comes last, on top of everything, with its own projection and with or without
    // a camera. It starts after the other two batches: with 5 quads under and 3 over, at quad 8.
    calls += DrawQuads(under + over, list.ui.QuadCount(), list.uiProjection);

    // What comes after (a multisampled frame's copy into the window) is not cut.
    SetScissorTest(false);
#ifndef NDEBUG
    // Debug builds only: asking for the error waits for the GPU (in a browser, a round trip to
    // its GPU process), which would cost a phone most of its frame.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR && !_errorLogged) {
        _errorLogged = true;  // once: a broken driver would otherwise flood the log every frame
        Log::Error("renderer: GL error " + std::to_string(error) + " while drawing a frame");
    }
#endif
    // At most four: the quads under the boxes, the boxes, the quads over them and the interface.
    // Empty batches do not count.
    return calls;
}

}  // namespace upshot::sdl
