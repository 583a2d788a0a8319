#pragma once
// Immediate-mode solids of unit size around the origin, parametric surfaces,
// a 4 x 4 control net, polygon meshes and a point diagram, under the same
// rules as gl/primitives.h.

#include <span>
#include <vector>

#include "core/vector.h"

namespace Nelo {

// The solids' faces run counter-clockwise seen from outside, with outward
// normals, so they draw alike under back-face culling.
// The cube -1..1: the wireframe when wire is set, else the six faces with
// their normals when solid is set, else nothing.
void GlDrawCube(bool wire, bool solid);
// Radius 1 about the z axis, z from -1 to 1, n segments.
void GlDrawCylinder(int n, bool caps, bool wire);
// Base circle of radius 1 at z = -1, apex (0, 0, 1).
void GlDrawCone(int n, bool cap, bool wire);
// The unit sphere from eight octants, each cut into n rows; with normals the
// unit-sphere point is the normal of each vertex.
void GlDrawSphere(int n, bool wire, bool normals);

// A surface over the parameters (u, v) in 0..1.
class ParametricSurface {
public:
    virtual ~ParametricSurface() = default;
    virtual Vector3<float> Evaluate(const Vector2<float>& uv) = 0;
    // The point and its derivatives along u and along v.
    virtual void EvaluateFrame(const Vector2<float>& uv, Vector3<float>& point, Vector3<float>& du,
                               Vector3<float>& dv) = 0;
};

// Lines of constant u and of constant v, `lines` of each (at least 2), each of
// `samples` points (at least 2).
void GlDrawSurfaceLines(ParametricSurface& surface, int lines, int samples);
// Quad strips over an n x n grid of parameters, lit with -(Du x Dv)
// normalised; nothing for n below 2.
void GlDrawSurface(ParametricSurface& surface, int n);
// The same with texture coordinates mixed from the corners t0 at (0, 0), t1 at
// (0, 1), t2 at (1, 1) and t3 at (1, 0).
void GlDrawTexturedSurface(ParametricSurface& surface, const Vector2<float>& t0, const Vector2<float>& t1,
                           const Vector2<float>& t2, const Vector2<float>& t3, int n);
// The rows and columns of 16 points given row by row.
void GlDrawControlNet(const Vector3<float> points[16]);

// A polygon mesh as the drawing reads it; null entries are absent elements and
// nothing is owned here.
struct MeshEdge {
    int vertices[2];
};

// The corners' vertex indices and texture coordinates: the first five in the
// record, the rest in the arrays it points to (corner i >= 5 at i - 5).
struct MeshFace {
    static constexpr int HELD_CORNERS = 5;

    int count = 0;
    int vertices[HELD_CORNERS] = {};
    const int* more_vertices = nullptr;
    Vector2<float> texture[HELD_CORNERS];
    const Vector2<float>* more_texture = nullptr;

    int Vertex(int corner) const {
        return corner < HELD_CORNERS ? vertices[corner] : more_vertices[corner - HELD_CORNERS];
    }
    const Vector2<float>& Texture(int corner) const {
        return corner < HELD_CORNERS ? texture[corner] : more_texture[corner - HELD_CORNERS];
    }
};

struct PolygonMesh {
    std::vector<const Vector3<float>*> vertices;
    std::vector<const MeshEdge*> edges;
    std::vector<const MeshFace*> faces;
};

// A point of size 3 (then size 1 again), when the vertex is present.
void GlDrawMeshVertex(const PolygonMesh& mesh, int index);
// A line of the width (then width 1 again), when the edge is present.
void GlDrawMeshEdge(const PolygonMesh& mesh, int index, int width);
// A lit polygon with texture coordinates, when the face is present; the normal
// is the front normal of the first three corners taken counter-clockwise.
void GlDrawMeshFace(const PolygonMesh& mesh, int index);
void GlDrawMeshFaces(const PolygonMesh& mesh);
void GlDrawMeshFaceOutline(const PolygonMesh& mesh, int index);
// Every face outline, every edge of width 1, every present vertex.
void GlDrawMeshWire(const PolygonMesh& mesh);

// Coloured line strips through an indexed list of at least 8 points (fewer
// draw nothing); leaves magenta as the current colour.
void GlDrawPointDiagram(std::span<const Vector3<float>> points);

}  // namespace Nelo
