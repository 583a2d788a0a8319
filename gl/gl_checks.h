#pragma once
// Guards in front of GL: the poll of GL's error queue, and the test of every
// matrix handed to GL, which accepts infinities and then draws nothing.

#include "core/matrix.h"
#include "core/string.h"
#include "gl/transforms.h"

namespace Nelo {

// Polls glGetError until the queue is empty; the first known code raises
// "GL: <context> (GL_INVALID_ENUM)" and so on, and codes behind it stay queued.
// Unknown codes are consumed. The system passes the empty context text.
void CheckGlError(const char* context);
// The message CheckGlError would raise, or the empty text; consumes as it does.
String PendingGlError(const char* context);
// CheckGlError for destructors: the message is printed as a warning.
void WarnGlError(const char* context) noexcept;

// Raises Iex::OverflowExc "GL matrix overflow" when an element is an infinity
// or a NaN, or lies beyond plus or minus 1.8e19 (as a float).
void CheckGlMatrix(const Matrix& m);
// The test, then glMultMatrixf or glLoadMatrixf of the matrix as it is stored.
void GlMultMatrixChecked(const Matrix& m);
void GlLoadMatrixChecked(const Matrix& m);

// Pushes the current GL matrix and multiplies by the matrix; the end of the
// scope pops. The matrix is tested before the push, so a failing matrix
// raises with the stack unchanged and nothing to pop.
class GlPushMultMatrix {
public:
    explicit GlPushMultMatrix(const Matrix& m);
    ~GlPushMultMatrix();
    GlPushMultMatrix(const GlPushMultMatrix&) = delete;
    GlPushMultMatrix& operator=(const GlPushMultMatrix&) = delete;
};

// Projection = projection x region, modelview = object x view; ends in
// modelview mode.
void GlLoadTransforms(const GlTransforms& transforms);
// Drawing in window pixels of the transforms' viewport: projection =
// inverse(viewport) x region, modelview the identity; ends in modelview mode.
void GlLoadWindowTransforms(const GlTransforms& transforms);

}  // namespace Nelo
