#include "gl/solids.h"

#include <cmath>
#include <initializer_list>

#include "core/matrix.h"
#include "gl/gl_immediate.h"
#include "gl/matrix_builders.h"

namespace Nelo {

using namespace gl_immediate;

namespace {

using V3 = Vector3<float>;

struct CubeFace {
    V3 normal;
    V3 corners[4];
};

constexpr CubeFace CUBE_FACES[6] = {
    {{0, 0, -1}, {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}},
    {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
    {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
    {{1, 0, 0}, {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}}},
    {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
    {{0, 1, 0}, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},
};

// Cosine and sine of 2 pi i / n.
struct CirclePoint {
    float c, s;
    CirclePoint(int i, int n) {
        const float a = CircleAngle(i, n);
        c = std::cos(a);
        s = std::sin(a);
    }
};

// The loop of the n circle points at height z.
void RimLoop(GLenum mode, int n, float z) {
    glBegin(mode);
    for (int i = 0; i < n; ++i) {
        const CirclePoint p(i, n);
        glVertex3f(p.c, p.s, z);
    }
    glEnd();
}

// The n lines from the base circle at z = -1 to the point given for each.
template <typename Top>
void RimLines(int n, Top top) {
    glBegin(GL_LINES);
    for (int i = 0; i < n; ++i) {
        const CirclePoint p(i, n);
        glVertex3f(p.c, p.s, -1);
        Vertex(top(p));
    }
    glEnd();
}

// A cap facing +z (z = 1) or -z (z = -1); either runs counter-clockwise
// seen from outside, so the bottom cap takes the circle backwards.
void Cap(int n, float z) {
    glBegin(GL_POLYGON);
    glNormal3f(0, 0, z);
    for (int k = 0; k < n; ++k) {
        const CirclePoint p(z > 0 ? k : n - 1 - k, n);
        glVertex3f(p.c, p.s, z);
    }
    glEnd();
}

// The grid point g(a, b) of an octant cut into n rows, on the unit sphere,
// taken through the octant's matrix.
V3 SpherePoint(int a, int b, int n, const Matrix& m) {
    const float scale = 1.0f / float(n);
    return TransformPoint(Normalised(V3(float(a) * scale, float(b) * scale, float(n - a - b) * scale)), m);
}

// The zigzag of row i: A_0, B_0, ..., A_(n-i-1), B_(n-i-1), A_(n-i).
template <typename Emit>
void SphereRow(int i, int n, const Matrix& m, Emit emit) {
    for (int j = 0; j < n - i; ++j) {
        emit(SpherePoint(j, i, n, m));
        emit(SpherePoint(j, i + 1, n, m));
    }
    emit(SpherePoint(n - i, i, n, m));
}

// The rows of an octant as one triangle strip, each row's zigzag backwards:
// A_(n-i), B_(n-i-1), ..., B_0, A_0, which runs counter-clockwise seen from
// outside and keeps the row's triangles. A row has an odd number of points;
// three repeats (its last point, the next row's first twice) add only
// empty triangles and keep the next row's triangles on the same turn.
template <typename Emit>
void SphereOctantStrip(int n, const Matrix& m, Emit emit) {
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            emit(SpherePoint(0, i - 1, n, m));
            emit(SpherePoint(n - i, i, n, m));
            emit(SpherePoint(n - i, i, n, m));
        }
        emit(SpherePoint(n - i, i, n, m));
        for (int j = n - i - 1; j >= 0; --j) {
            emit(SpherePoint(j, i + 1, n, m));
            emit(SpherePoint(j, i, n, m));
        }
    }
}

// The quad strips of a surface; before each normal the texture coordinate
// that texture(u, v) gives, if any.
template <typename Texture>
void SurfaceStrips(ParametricSurface& surface, int n, Texture texture) {
    if (n < 2) return;
    const float last = float(n - 1);
    for (int r = 0; r + 1 < n; ++r) {
        glBegin(GL_QUAD_STRIP);
        for (int c = 0; c < n; ++c)
            for (int k = 0; k < 2; ++k) {
                const Vector2<float> uv(float(c) / last, float(r + k) / last);
                V3 point, du, dv;
                surface.EvaluateFrame(uv, point, du, dv);
                texture(uv);
                Normal(Scaled(Normalised(Cross(du, dv)), -1));
                Vertex(point);
            }
        glEnd();
    }
}

Vector2<float> Mix(const Vector2<float>& a, const Vector2<float>& b, float f) {
    return Vector2<float>(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
}

void Strip(const std::span<const V3>& points, std::initializer_list<int> indices) {
    glBegin(GL_LINE_STRIP);
    for (int i : indices) Vertex(points[std::size_t(i)]);
    glEnd();
}

}  // namespace

void GlDrawCube(bool wire, bool solid) {
    if (wire) {
        for (float z : {-1.0f, 1.0f}) Batch(GL_LINE_LOOP, V3(-1, -1, z), V3(1, -1, z), V3(1, 1, z), V3(-1, 1, z));
        Batch(GL_LINES, V3(-1, -1, -1), V3(-1, -1, 1), V3(1, -1, -1), V3(1, -1, 1), V3(1, 1, -1), V3(1, 1, 1),
              V3(-1, 1, -1), V3(-1, 1, 1));
        return;
    }
    if (!solid) return;
    glBegin(GL_QUADS);
    for (const CubeFace& face : CUBE_FACES) {
        Normal(face.normal);
        for (const V3& corner : face.corners) Vertex(corner);
    }
    glEnd();
}

void GlDrawCylinder(int n, bool caps, bool wire) {
    if (wire) {
        RimLoop(GL_LINE_LOOP, n, 1);
        RimLoop(GL_LINE_LOOP, n, -1);
        RimLines(n, [](const CirclePoint& p) { return V3(p.c, p.s, 1); });
        return;
    }
    if (caps) {
        Cap(n, 1);
        Cap(n, -1);
    }
    // Top before bottom: the side runs counter-clockwise seen from outside.
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= n; ++i) {
        const CirclePoint p(i, n);
        glNormal3f(p.c, p.s, 0);
        glVertex3f(p.c, p.s, 1);
        glVertex3f(p.c, p.s, -1);
    }
    glEnd();
}

void GlDrawCone(int n, bool cap, bool wire) {
    if (wire) {
        RimLoop(GL_LINE_LOOP, n, -1);
        RimLines(n, [](const CirclePoint&) { return V3(0, 0, 1); });
        return;
    }
    if (cap) Cap(n, -1);
    // The apex first, then each base point and the apex again: the side runs
    // counter-clockwise seen from outside, and the apex of the triangle from
    // base point i to i + 1 takes the normal of base point i.
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= n; ++i) {
        const CirclePoint p(i, n);
        Normal(Normalised(V3(2 * p.c, 2 * p.s, 1)));
        if (i == 0) glVertex3f(0, 0, 1);
        glVertex3f(p.c, p.s, -1);
        glVertex3f(0, 0, 1);
    }
    glEnd();
}

void GlDrawSphere(int n, bool wire, bool normals) {
    for (const Matrix& m : SQUARE_ORIENTATIONS) {
        if (wire) {
            for (int i = 0; i < n; ++i) {
                glBegin(GL_LINE_STRIP);
                SphereRow(i, n, m, [](const V3& p) { Vertex(p); });
                glEnd();
            }
            for (int i = 0; i < n; ++i) {
                glBegin(GL_LINE_STRIP);
                for (int k = 0; k <= n - i; ++k) Vertex(SpherePoint(k, i, n, m));
                glEnd();
            }
            continue;
        }
        glBegin(GL_TRIANGLE_STRIP);
        SphereOctantStrip(n, m, [normals](const V3& p) {
            if (normals) Normal(p);
            Vertex(p);
        });
        glEnd();
    }
}

void GlDrawSurfaceLines(ParametricSurface& surface, int lines, int samples) {
    const float line_step = 1.0f / float(lines - 1);
    const float sample_step = 1.0f / float(samples - 1);
    for (int k = 0; k < lines; ++k) {
        const float f = float(k) * line_step;
        glBegin(GL_LINE_STRIP);
        for (int j = 0; j < samples; ++j) Vertex(surface.Evaluate(Vector2<float>(f, float(j) * sample_step)));
        glEnd();
        glBegin(GL_LINE_STRIP);
        for (int j = 0; j < samples; ++j) Vertex(surface.Evaluate(Vector2<float>(float(j) * sample_step, f)));
        glEnd();
    }
}

void GlDrawSurface(ParametricSurface& surface, int n) {
    SurfaceStrips(surface, n, [](const Vector2<float>&) {});
}

void GlDrawTexturedSurface(ParametricSurface& surface, const Vector2<float>& t0, const Vector2<float>& t1,
                           const Vector2<float>& t2, const Vector2<float>& t3, int n) {
    SurfaceStrips(surface, n, [&](const Vector2<float>& uv) {
        const Vector2<float> t = Mix(Mix(t0, t1, uv.y), Mix(t3, t2, uv.y), uv.x);
        glTexCoord2fv(&t.x);
    });
}

void GlDrawControlNet(const Vector3<float> p[16]) {
    for (int i = 0; i < 4; ++i) {
        Batch(GL_LINE_STRIP, p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]);
        Batch(GL_LINE_STRIP, p[i], p[i + 4], p[i + 8], p[i + 12]);
    }
}

void GlDrawMeshVertex(const PolygonMesh& mesh, int index) {
    const V3* vertex = mesh.vertices[std::size_t(index)];
    if (!vertex) return;
    glPointSize(3);
    Batch(GL_POINTS, *vertex);
    glPointSize(1);
}

void GlDrawMeshEdge(const PolygonMesh& mesh, int index, int width) {
    const MeshEdge* edge = mesh.edges[std::size_t(index)];
    if (!edge) return;
    glLineWidth(float(width));
    Batch(GL_LINES, *mesh.vertices[std::size_t(edge->vertices[0])], *mesh.vertices[std::size_t(edge->vertices[1])]);
    glLineWidth(1);
}

void GlDrawMeshFace(const PolygonMesh& mesh, int index) {
    const MeshFace* face = mesh.faces[std::size_t(index)];
    if (!face) return;
    const auto vertex = [&](int corner) -> const V3& { return *mesh.vertices[std::size_t(face->Vertex(corner))]; };
    glBegin(GL_POLYGON);
    Normal(Normalised(Cross(Difference(vertex(2), vertex(1)), Difference(vertex(0), vertex(1)))));
    for (int corner = 0; corner < face->count; ++corner) {
        glTexCoord2fv(&face->Texture(corner).x);
        Vertex(vertex(corner));
    }
    glEnd();
}

void GlDrawMeshFaces(const PolygonMesh& mesh) {
    for (std::size_t i = 0; i < mesh.faces.size(); ++i) GlDrawMeshFace(mesh, int(i));
}

void GlDrawMeshFaceOutline(const PolygonMesh& mesh, int index) {
    const MeshFace* face = mesh.faces[std::size_t(index)];
    if (!face) return;
    glBegin(GL_LINE_LOOP);
    for (int corner = 0; corner < face->count; ++corner) Vertex(*mesh.vertices[std::size_t(face->Vertex(corner))]);
    glEnd();
}

void GlDrawMeshWire(const PolygonMesh& mesh) {
    for (std::size_t i = 0; i < mesh.faces.size(); ++i) GlDrawMeshFaceOutline(mesh, int(i));
    for (std::size_t i = 0; i < mesh.edges.size(); ++i) GlDrawMeshEdge(mesh, int(i), 1);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) GlDrawMeshVertex(mesh, int(i));
}

void GlDrawPointDiagram(std::span<const Vector3<float>> p) {
    if (p.size() < 8) return;
    const int k = (int(p.size()) - 8) / 2;
    const int b = 2 * k;
    glColor3f(1, 0, 0);
    Strip(p, {0, 3, 4, 5});
    glColor3f(1, 1, 0);
    Strip(p, {0, 1, 2, 3});
    glColor3f(0, 1, 0);
    Strip(p, {3, b + 6, b + 5, 4});
    glColor3f(0, 1, 1);
    Strip(p, {4, b + 2, b + 3, 5});
    glColor3f(0, 0, 1);
    Strip(p, {5, 6, k == 3 ? 1 : 7, 0});
    glColor3f(0.5f, 0.5f, 0.5f);
    Strip(p, {2, b + 7, b + 6});
    Strip(p, {b + 5, b + 1, b + 2});
    Strip(p, {b + 3, b + 4, 6});
    glColor3f(1, 0, 1);
    for (int j = 0; j <= k - 4; ++j) {
        if (j > 0) Strip(p, {7 + 2 * j, 0});
        Strip(p, {7 + 2 * j, 8 + 2 * j, 9 + 2 * j > b ? 1 : 9 + 2 * j});
    }
}

}  // namespace Nelo
