#pragma once
// Expected immediate-mode calls, for comparing a journal with a table. The
// pointer and value forms of a call count as one (glVertex3fv as glVertex3f,
// glNormal3fv as glNormal3f, glTexCoord2fv as glTexCoord2f); glVertex2f stays
// apart from glVertex3f.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/vector.h"
#include "gl/tests/support/gl_journal.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#include <GL/gl.h>

namespace Nelo::testing {

using GlCalls = std::vector<GlCall>;

inline GlCall Begin(GLenum mode) { return {"glBegin", {double(mode)}}; }
inline GlCall End() { return {"glEnd", {}}; }
inline GlCall Vertex(double x, double y) { return {"glVertex2f", {x, y}}; }
inline GlCall Vertex(double x, double y, double z) { return {"glVertex3f", {x, y, z}}; }
inline GlCall Normal(double x, double y, double z) { return {"glNormal3f", {x, y, z}}; }
inline GlCall TexCoord(double s, double t) { return {"glTexCoord2f", {s, t}}; }
inline GlCall TexCoord(double s, double t, double r) { return {"glTexCoord3f", {s, t, r}}; }
inline GlCall ColourCall(double r, double g, double b) { return {"glColor3f", {r, g, b}}; }
inline GlCall ColourCall(double r, double g, double b, double a) { return {"glColor4f", {r, g, b, a}}; }

// The drawing calls of the journal, in order, the pointer forms renamed.
inline GlCalls DrawCalls(const GlJournal& journal) {
    static const std::array<std::array<const char*, 2>, 4> RENAMED = {{{"glVertex3fv", "glVertex3f"},
                                                                       {"glNormal3fv", "glNormal3f"},
                                                                       {"glTexCoord2fv", "glTexCoord2f"},
                                                                       {"glTexCoord3fv", "glTexCoord3f"}}};
    static const std::array<const char*, 13> KEPT = {
        "glBegin",      "glEnd",       "glVertex2f",  "glVertex3f",  "glNormal3f", "glTexCoord2f", "glTexCoord3f",
        "glColor3f",    "glColor4f",   "glMaterialf", "glMaterialfv", "glPointSize", "glLineWidth"};
    GlCalls calls;
    for (GlCall call : journal.Calls()) {
        for (const auto& [from, to] : RENAMED)
            if (call.name == from) call.name = to;
        if (std::find(KEPT.begin(), KEPT.end(), call.name) != KEPT.end()) calls.push_back(call);
    }
    return calls;
}

// The drawing calls that draw makes.
inline GlCalls RecordDrawCalls(const std::function<void()>& draw) {
    GlJournal journal;
    draw();
    return DrawCalls(journal);
}

// The point of a vertex or normal call; z 0 for a 2-D vertex.
inline Vector3<float> PointOf(const GlCall& call) {
    return Vector3<float>(float(call.arguments[0]), float(call.arguments[1]),
                          call.arguments.size() > 2 ? float(call.arguments[2]) : 0);
}

inline float Dot(const Vector3<float>& a, const Vector3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline std::string Describe(const GlCall& call) {
    std::string text = call.name + "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i)
        text += (i ? ", " : "") + std::to_string(call.arguments[i]);
    return text + ")";
}

// Names equal and arguments within the tolerance, call by call.
inline void ExpectCalls(const GlCalls& actual, const GlCalls& expected, double tolerance = 1e-6) {
    EXPECT_EQ(actual.size(), expected.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()) && mismatches < 5; ++i) {
        bool same = actual[i].name == expected[i].name && actual[i].arguments.size() == expected[i].arguments.size();
        for (std::size_t j = 0; same && j < actual[i].arguments.size(); ++j)
            same = std::abs(actual[i].arguments[j] - expected[i].arguments[j]) <= tolerance;
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "call " << i << ": " << Describe(actual[i]) << ", expected " << Describe(expected[i]);
        }
    }
}

// The calls with the name, in order.
inline GlCalls Only(const GlCalls& calls, const std::string& name) {
    GlCalls found;
    for (const GlCall& call : calls)
        if (call.name == name) found.push_back(call);
    return found;
}

// The batches: the calls between each glBegin and its glEnd, with the mode.
struct GlBatch {
    GLenum mode;
    GlCalls calls;
    GlCalls Vertices() const {
        GlCalls vertices;
        for (const GlCall& call : calls)
            if (call.name == "glVertex2f" || call.name == "glVertex3f") vertices.push_back(call);
        return vertices;
    }
};

inline std::vector<GlBatch> Batches(const GlCalls& calls) {
    std::vector<GlBatch> batches;
    bool open = false;
    for (const GlCall& call : calls) {
        if (call.name == "glBegin") {
            batches.push_back(GlBatch{GLenum(call.arguments[0]), {}});
            open = true;
        } else if (call.name == "glEnd") {
            open = false;
        } else if (open) {
            batches.back().calls.push_back(call);
        }
    }
    return batches;
}

}  // namespace Nelo::testing
