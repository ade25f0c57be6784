/*
 * Builds simple shapes as triangle lists on the CPU, holds vertex and index data in OpenGL
 * buffers, and compiles shader programs. Shape data passes through an upload, which also records
 * its bounds, and can then be drawn as a whole or, when indexed, by ranges. The vertex layout set
 * at upload must agree with the attribute locations in the shaders. Uploading, drawing, building
 * and destroying what was built all need the OpenGL context to be current.
 */
#include "engine/display/GlMesh.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/core/Errors.h"

namespace engine::display {

namespace {
constexpr float kTau = 6.28318530718f;
}

void MeshData::Triangle(const LitVertex& a, const LitVertex& b, const LitVertex& c) {
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
}

void MeshData::FlatTriangle(Vector3 a, Vector3 b, Vector3 c, Vector3 color) {
    // The order of the corners decides the normal's side: a at the origin, b on +z and c on +x
    // give +y, and swapping b and c gives -y. Corners on one line have no normal, so up is used
    // instead of dividing by zero.
    Vector3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    n = len > 0.f ? n / len : Vector3(0.f, 1.f, 0.f);
    Triangle({a, n, color}, {b, n, color}, {c, n, color});
}

// Faces wind clockwise seen from outside (left-handed, y up), as every shape here does.
MeshData UnitCube() {
    MeshData m;
    const Vector3 white(1.f);
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.f, 1.f}) {
            Vector3 n(0.f);
            n[axis] = sign;
            Vector3 u(0.f), v(0.f);
            // u and v are half edges along the other two axes. For axis 0 and sign 1 the centre is
            // (0.5, 0, 0) and p0 is (0.5, -0.5, -0.5).
            u[(axis + 1) % 3] = 0.5f;
            v[(axis + 2) % 3] = 0.5f;
            // The swap keeps u × v pointing along n on the negative faces too, so one vertex order
            // serves both signs.
            if (sign < 0) std::swap(u, v);
            const Vector3 c = n * 0.5f;
            const Vector3 p0 = c - u - v, p1 = c + u - v, p2 = c + u + v, p3 = c - u + v;
            m.Triangle({p0, n, white}, {p2, n, white}, {p1, n, white});
            m.Triangle({p0, n, white}, {p3, n, white}, {p2, n, white});
        }
    }
    return m;
}

MeshData UnitSphere(int rings, int segments) {
    MeshData m;
    // theta runs from 0 at the top pole to half a turn at the bottom, phi once around y. With
    // radius 1 the position is also the normal.
    auto point = [&](int r, int s) {
        const float theta = float(r) / float(rings) * (kTau / 2);
        const float phi = float(s) / float(segments) * kTau;
        return Vector3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const Vector3 a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1), d = point(r, s + 1);
            const Vector3 w(1.f);
            // Each cell is split into two triangles. In the first and last ring one of the two
            // shrinks to nothing, since two of its corners meet at the pole.
            m.Triangle({a, a, w}, {b, b, w}, {c, c, w});
            m.Triangle({a, a, w}, {c, c, w}, {d, d, w});
        }
    return m;
}

MeshData UnitCylinder(int segments) {
    MeshData m;
    const Vector3 w(1.f);
    for (int s = 0; s < segments; ++s) {
        const float a0 = float(s) / float(segments) * kTau, a1 = float(s + 1) / float(segments) * kTau;
        // Normals belong to the edges, not the flat sides, so neighbouring segments share them and
        // the wall shades as round.
        const Vector3 n0(std::cos(a0), 0.f, std::sin(a0)), n1(std::cos(a1), 0.f, std::sin(a1));
        const Vector3 lo0 = n0 + Vector3(0, -0.5f, 0), hi0 = n0 + Vector3(0, 0.5f, 0);
        const Vector3 lo1 = n1 + Vector3(0, -0.5f, 0), hi1 = n1 + Vector3(0, 0.5f, 0);
        m.Triangle({lo0, n0, w}, {hi0, n0, w}, {hi1, n1, w});
        m.Triangle({lo0, n0, w}, {hi1, n1, w}, {lo1, n1, w});
    }
    return m;
}

MeshData UnitCone(int segments) {
    MeshData m;
    const Vector3 w(1.f);
    const Vector3 tip(0.f, 1.f, 0.f);
    for (int s = 0; s < segments; ++s) {
        const float a0 = float(s) / float(segments) * kTau, a1 = float(s + 1) / float(segments) * kTau;
        const Vector3 p0(std::cos(a0), 0.f, std::sin(a0)), p1(std::cos(a1), 0.f, std::sin(a1));
        // Radius and height are both 1, so the side slopes at 45 degrees and its normal rises as
        // much as it points outward. Changing the proportions would need another y here.
        const Vector3 n0 = glm::normalize(Vector3(p0.x, 1.f, p0.z)), n1 = glm::normalize(Vector3(p1.x, 1.f, p1.z));
        // The tip has no single normal, so each segment uses the middle of its two edge normals.
        m.Triangle({p0, n0, w}, {tip, glm::normalize(n0 + n1), w}, {p1, n1, w});
        m.Triangle({p0, {0, -1, 0}, w}, {p1, {0, -1, 0}, w}, {Vector3(0.f), {0, -1, 0}, w});
    }
    return m;
}

MeshData UnitSquare() {
    MeshData m;
    const Vector3 n(0.f, 1.f, 0.f), w(1.f);
    const Vector3 a(-0.5f, 0, -0.5f), b(0.5f, 0, -0.5f), c(0.5f, 0, 0.5f), d(-0.5f, 0, 0.5f);
    m.Triangle({a, n, w}, {d, n, w}, {c, n, w});
    m.Triangle({a, n, w}, {c, n, w}, {b, n, w});
    return m;
}

void AppendTransformed(std::vector<LitVertex>& into, const MeshData& shape, const Matrix4& model, Vector3 color) {
    // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
    // turns the direction (1, 1, 0) into (0.5, 1, 0). The model's linear part must therefore be
    // invertible. `into` must not be the shape's own list, which would grow while it is being
    // read.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    for (const LitVertex& v : shape.vertices)
        into.push_back({Vector3(model * Vector4(v.position, 1.f)), glm::normalize(normalMatrix * v.normal),
                        v.color * color});
}

Bounds BoundsOf(const LitVertex* vertices, std::size_t count) {
    if (count == 0) return {};
    Vector3 lo = vertices[0].position, hi = lo;
    for (std::size_t i = 1; i < count; ++i) {
        lo = glm::min(lo, vertices[i].position);
        hi = glm::max(hi, vertices[i].position);
    }
    return Bounds::FromMinMax(lo, hi);
}

GlMesh::~GlMesh() {
    if (ebo_) glDeleteBuffers(1, &ebo_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GlMesh::Upload(const MeshData& data) {
    uploadVertices(data.vertices);
    // An element buffer from an earlier indexed upload may remain; this flag makes Draw ignore it.
    indexed_ = false;
    count_ = GLsizei(data.vertices.size());
}

void GlMesh::Upload(const std::vector<LitVertex>& vertices, const std::vector<std::uint32_t>& indices) {
    uploadVertices(vertices);
    if (!ebo_) glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    // The element buffer belongs to the vertex array while it is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    // The vertex array is released with the element buffer still bound, since unbinding the buffer
    // first would detach it from the array.
    glBindVertexArray(0);
    indexed_ = true;
    count_ = GLsizei(indices.size());
}

void GlMesh::uploadVertices(const std::vector<LitVertex>& vertices) {
    // The names are made once; a later upload reuses them and replaces the contents.
    if (!vao_) {
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
    }
    bounds_ = BoundsOf(vertices.data(), vertices.size());
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(LitVertex)), vertices.data(), GL_STATIC_DRAW);
    const auto stride = GLsizei(sizeof(LitVertex));
    glEnableVertexAttribArray(0);
    // The pointer call records the buffer bound at that moment, so the vertex buffer must be bound
    // first. Position, normal and colour lie at bytes 0, 12 and 24 of a 36-byte vertex.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(LitVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(LitVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(LitVertex, color)));
    glBindVertexArray(0);
}

void GlMesh::Draw() const {
    if (!count_) return;
    glBindVertexArray(vao_);
    if (indexed_)
        glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
    else
        glDrawArrays(GL_TRIANGLES, 0, count_);
}

void GlMesh::Draw(IndexRange range) const {
    // A range reaching past the uploaded indices draws nothing. The sum is taken in size_t so that
    // two large 32-bit values do not wrap where that type is wider.
    if (!indexed_ || !range.count || std::size_t(range.first) + range.count > std::size_t(count_)) return;
    glBindVertexArray(vao_);
    // OpenGL wants the start in bytes: first = 300 becomes offset 1200.
    glDrawElements(GL_TRIANGLES, GLsizei(range.count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(std::uintptr_t(range.first) * sizeof(std::uint32_t)));
}

namespace {
GLuint Compile(GLenum kind, const char* source, const std::string& name) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw FatalError("shader \"" + name + "\" does not compile: " + log);
    }
    return shader;
}
}  // namespace

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

void GlProgram::Build(const char* vertexSource, const char* fragmentSource, const std::string& name) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name);
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Attached shaders are only marked for deletion here and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(id_, sizeof log, nullptr, log);
        // id_ is already set, so the destructor still deletes a program that failed to link.
        throw FatalError("shader \"" + name + "\" does not link: " + log);
    }
}

}  // namespace engine::display
