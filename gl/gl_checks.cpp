/*
 * Turns GL errors and unusable matrices into exceptions or warnings. PendingGlError reads the GL
 * error queue up to the first code it knows, and CheckGlError and WarnGlError raise or warn with
 * its message. Matrix loads and multiplies pass through CheckGlMatrix, which refuses any infinite,
 * NaN or too-large element with an Iex overflow exception before GL sees it.
 */
#include "gl/gl_checks.h"

#include <cstdint>
#include <cstring>

#include <GL/gl.h>
#include <OpenEXR/IexMathExc.h>

#include "core/errors.h"

namespace Nelo {

namespace {

struct GlErrorName {
    GLenum code;
    const char* name;
};

constexpr GlErrorName GL_ERROR_NAMES[] = {
    {0x0500, "GL_INVALID_ENUM"},   {0x0501, "GL_INVALID_VALUE"},    {0x0502, "GL_INVALID_OPERATION"},
    {0x0503, "GL_STACK_OVERFLOW"}, {0x0504, "GL_STACK_UNDERFLOW"},  {0x0505, "GL_OUT_OF_MEMORY"},
    {0x8031, "GL_TABLE_TOO_LARGE_EXT"},
};

// The float nearest to 1.8e19; an element equal to it (or to its negative) passes.
constexpr float MATRIX_LIMIT = 1.8e19f;

bool IsGlSafe(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    if ((bits & 0x7f800000u) == 0x7f800000u) return false;  // an infinity or a NaN
    return !(x < -MATRIX_LIMIT) && !(x > MATRIX_LIMIT);
}

}  // namespace

String PendingGlError(const char* context) {
    for (;;) {
        const GLenum code = glGetError();
        if (code == GL_NO_ERROR) return String();
        // A code missing from the table is skipped and the next one read; errors after the first
        // known one stay queued for a later check.
        for (const GlErrorName& entry : GL_ERROR_NAMES)
            if (entry.code == code) return Format("GL: %s (%s)", context, entry.name);
    }
}

void CheckGlError(const char* context) {
    const String message = PendingGlError(context);
    if (!message.empty()) Error("%s", message.c_str());
}

// Being noexcept, it suits destructors such as GlBuffer's.
void WarnGlError(const char* context) noexcept {
    const String message = PendingGlError(context);
    if (!message.empty()) Warning("%s", message.c_str());
}

void CheckGlMatrix(const Matrix& m) {
    // Element i is m[i / 4][i % 4]: i = 6 reads row 1, column 2.
    for (int i = 0; i < 16; ++i)
        if (!IsGlSafe(m[i / 4][i % 4])) throw Iex::OverflowExc("GL matrix overflow");
}

void GlMultMatrixChecked(const Matrix& m) {
    CheckGlMatrix(m);
    glMultMatrixf(m.getValue());
}

void GlLoadMatrixChecked(const Matrix& m) {
    CheckGlMatrix(m);
    glLoadMatrixf(m.getValue());
}

// The test comes first: a refused matrix leaves the stack as it was.
GlPushMultMatrix::GlPushMultMatrix(const Matrix& m) {
    CheckGlMatrix(m);
    glPushMatrix();
    glMultMatrixf(m.getValue());
}

// Pops on scope exit, also while an exception unwinds.
GlPushMultMatrix::~GlPushMultMatrix() { glPopMatrix(); }

void GlLoadTransforms(const GlTransforms& transforms) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Each matrix mode starts from the identity, so the result does not depend on what was loaded
    // before.
    GlMultMatrixChecked(transforms.Projection());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GlMultMatrixChecked(transforms.ModelView());
}

void GlLoadWindowTransforms(const GlTransforms& transforms) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Window pixels back to clip space, then through the region.
    GlMultMatrixChecked(transforms.Viewport().inverse() * transforms.Region());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace Nelo
