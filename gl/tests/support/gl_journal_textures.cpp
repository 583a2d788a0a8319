// The texture and pixel-transfer calls of the GL call journal (see
// gl_journal.h). Data pointers are recorded as their addresses, so a test can
// tell which buffer GL was given.

#include <cstdint>

#include "gl/tests/support/gl_journal.h"

#include <GL/gl.h>

namespace {

// A null pointer records as 0. An address below 2^53 converts to double exactly, so different
// buffers record as different numbers.
double Address(const void* pointer) { return double(reinterpret_cast<std::uintptr_t>(pointer)); }

// With no active journal, a wrapped call only passes through to GL and nothing is recorded.
void Record(const char* name, std::vector<double> arguments) {
    if (Nelo::testing::GlJournal* journal = Nelo::testing::GlJournal::Active())
        journal->Record(name, std::move(arguments));
}

}  // namespace

extern "C" {

// With -Wl,--wrap, the linker binds __real_X to the library's X. These declarations use GL's own
// signatures, so the wrappers can forward to it.
void __real_glGenTextures(GLsizei, GLuint*);
void __real_glBindTexture(GLenum, GLuint);
void __real_glDeleteTextures(GLsizei, const GLuint*);
void __real_glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
void __real_glTexImage3D(GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
void __real_glTexSubImage2D(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
void __real_glTexParameterf(GLenum, GLenum, GLfloat);
void __real_glPixelStorei(GLenum, GLint);
void __real_glDrawPixels(GLsizei, GLsizei, GLenum, GLenum, const void*);
void __real_glCopyTexSubImage2D(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei);
void __real_glRasterPos2f(GLfloat, GLfloat);

// Recorded with the first name made.
void __wrap_glGenTextures(GLsizei n, GLuint* names) {
    // The real call comes first, because the names exist only after GL writes them. For n <= 0 the
    // array is not read and 0 stands in its place.
    __real_glGenTextures(n, names);
    Record("glGenTextures", {double(n), n > 0 ? double(names[0]) : 0.0});
}

void __wrap_glBindTexture(GLenum target, GLuint name) {
    // The other wrappers record first and then forward; only glGenTextures needs GL's output
    // before it can record.
    Record("glBindTexture", {double(target), double(name)});
    __real_glBindTexture(target, name);
}

void __wrap_glDeleteTextures(GLsizei n, const GLuint* names) {
    // Only the count and the first name are kept: deleting {7, 8, 9} records {3, 7}.
    Record("glDeleteTextures", {double(n), n > 0 ? double(names[0]) : 0.0});
    __real_glDeleteTextures(n, names);
}

void __wrap_glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const void* data) {
    // Nine numbers, in GL's argument order. A null data pointer, which asks GL only to allocate
    // the texture, records as 0.
    Record("glTexImage2D", {double(target), double(level), double(internal_format), double(width), double(height),
                            double(border), double(format), double(type), Address(data)});
    __real_glTexImage2D(target, level, internal_format, width, height, border, format, type, data);
}

void __wrap_glTexImage3D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                         GLsizei depth, GLint border, GLenum format, GLenum type, const void* data) {
    // Depth sits between height and border, so this record has ten numbers, one more than
    // glTexImage2D.
    Record("glTexImage3D", {double(target), double(level), double(internal_format), double(width), double(height),
                            double(depth), double(border), double(format), double(type), Address(data)});
    __real_glTexImage3D(target, level, internal_format, width, height, depth, border, format, type, data);
}

void __wrap_glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                            GLenum format, GLenum type, const void* data) {
    Record("glTexSubImage2D", {double(target), double(level), double(x), double(y), double(width), double(height),
                               double(format), double(type), Address(data)});
    __real_glTexSubImage2D(target, level, x, y, width, height, format, type, data);
}

void __wrap_glTexParameterf(GLenum target, GLenum name, GLfloat value) {
    // A float converts to double exactly, so the recorded value equals what GL received.
    Record("glTexParameterf", {double(target), double(name), double(value)});
    __real_glTexParameterf(target, name, value);
}

void __wrap_glPixelStorei(GLenum name, GLint value) {
    Record("glPixelStorei", {double(name), double(value)});
    __real_glPixelStorei(name, value);
}

void __wrap_glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* data) {
    // The data address lets a test check that the pixels came from the image it expects.
    Record("glDrawPixels", {double(width), double(height), double(format), double(type), Address(data)});
    __real_glDrawPixels(width, height, format, type, data);
}

void __wrap_glCopyTexSubImage2D(GLenum target, GLint level, GLint x_offset, GLint y_offset, GLint x, GLint y,
                                GLsizei width, GLsizei height) {
    // The destination offsets come first, then the source corner in the read buffer, then the
    // size.
    Record("glCopyTexSubImage2D", {double(target), double(level), double(x_offset), double(y_offset), double(x),
                                   double(y), double(width), double(height)});
    __real_glCopyTexSubImage2D(target, level, x_offset, y_offset, x, y, width, height);
}

void __wrap_glRasterPos2f(GLfloat x, GLfloat y) {
    // This raster position places the next glDrawPixels.
    Record("glRasterPos2f", {double(x), double(y)});
    __real_glRasterPos2f(x, y);
}

}  // extern "C"
