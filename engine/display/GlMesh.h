#pragma once
// OpenGL 3.3 helpers of the window backend: shader programs and static meshes of lit, coloured vertices.

#include <cstdint>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/Math.h"
#include "engine/physics/Bounds.h"

namespace engine::display {

struct LitVertex {
    Vector3 position{0.f};
    Vector3 normal{0.f, 1.f, 0.f};
    Vector3 color{1.f};
};

// Triangles (three vertices each) of lit vertices, built on the CPU and uploaded once.
struct MeshData {
    std::vector<LitVertex> vertices;
    void Triangle(const LitVertex& a, const LitVertex& b, const LitVertex& c);
    // A flat-shaded triangle: the three vertices get the face normal.
    void FlatTriangle(Vector3 a, Vector3 b, Vector3 c, Vector3 color);
};

// Unit shapes centred on the origin: a cube of side 1, a sphere of radius 1, a cylinder of radius 1 from
// y = -0.5 to 0.5 (no caps), a cone of radius 1 from y = 0 to 1, a square of side 1 in the xz plane facing up.
MeshData UnitCube();
MeshData UnitSphere(int rings, int segments);
MeshData UnitCylinder(int segments);
MeshData UnitCone(int segments);
MeshData UnitSquare();
// Adds `shape` moved by `model` (normals by its rotation) and tinted by `color`.
void AppendTransformed(std::vector<LitVertex>& into, const MeshData& shape, const Matrix4& model, Vector3 color);
// The box around the vertices' positions (empty at the origin when there are none).
Bounds BoundsOf(const LitVertex* vertices, std::size_t count);

// Consecutive entries of an index list.
struct IndexRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// A vertex array on the GPU: triangles of consecutive vertices, or of an index list.
class GlMesh {
public:
    GlMesh() = default;
    ~GlMesh();
    GlMesh(const GlMesh&) = delete;
    GlMesh& operator=(const GlMesh&) = delete;
    void Upload(const MeshData& data);
    // Triangles of three indices each into `vertices`.
    void Upload(const std::vector<LitVertex>& vertices, const std::vector<std::uint32_t>& indices);
    // Every triangle.
    void Draw() const;
    // The triangles of a range of the index list (of an indexed mesh).
    void Draw(IndexRange range) const;
    bool empty() const { return count_ == 0; }
    // Around the vertices, in the mesh's own space.
    const Bounds& bounds() const { return bounds_; }

private:
    void uploadVertices(const std::vector<LitVertex>& vertices);

    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    GLuint ebo_ = 0;
    GLsizei count_ = 0;  // vertices, or indices when indexed
    bool indexed_ = false;
    Bounds bounds_;
};

// A linked program; throws engine::FatalError with the compiler's log on failure.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    void Build(const char* vertexSource, const char* fragmentSource, const std::string& name);
    GLuint id() const { return id_; }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint id_ = 0;
};

}  // namespace engine::display
