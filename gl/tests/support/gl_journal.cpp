/*
 * Records GL and GLX calls into one active journal through pairs of __wrap_ and __real_ functions,
 * following the linker's symbol-wrapping naming. Each wrapper records the call's name and its
 * arguments as doubles, then forwards to the real function. Recording happens only while a
 * GlJournal exists: its constructor publishes itself in a file-level pointer and its destructor
 * clears that pointer. The journal also holds queued GL error codes and faked
 * framebuffer-configuration attribute results, which change what glGetError and
 * glXGetFBConfigAttrib return. glXChooseFBConfig answers with no configurations while the
 * journal's FindsNoFBConfig is true.
 */
#include "gl/tests/support/gl_journal.h"

#include <cstdint>
#include <cstdlib>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace Nelo::testing {

namespace {

// The only journal that wrappers record into; null outside any journal's lifetime, and then
// wrapped calls go straight through unrecorded.
GlJournal* active_journal = nullptr;

// Pointers are recorded as their integer address in a double, so the same handle shows up as the
// same number in different calls.
double Handle(const void* pointer) { return double(reinterpret_cast<std::uintptr_t>(pointer)); }

// Flattens a None-terminated key/value attribute list into key, value, key, value. For example,
// {GLX_PBUFFER_WIDTH, 64, None} gives two entries, and a null list gives none.
std::vector<double> AttributeList(const int* list) {
    std::vector<double> entries;
    for (; list && *list != None; list += 2) {
        entries.push_back(list[0]);
        entries.push_back(list[1]);
    }
    return entries;
}

// A 4x4 matrix is always read as 16 consecutive floats.
std::vector<double> MatrixElements(const GLfloat* m) { return std::vector<double>(m, m + 16); }

// The default empty argument list serves the parameterless calls such as glEnd and glPushMatrix.
void Record(const char* name, std::vector<double> arguments = {}) {
    if (active_journal) active_journal->Record(name, std::move(arguments));
}

}  // namespace

// Aborts rather than nesting: a second journal would overwrite the shared pointer, and the first
// would then miss every later call.
GlJournal::GlJournal() {
    if (active_journal) std::abort();  // one at a time
    active_journal = this;
}

// Clears the pointer unconditionally, so from here on no wrapped call is recorded anywhere.
GlJournal::~GlJournal() { active_journal = nullptr; }

GlJournal* GlJournal::Active() { return active_journal; }

void GlJournal::Record(const char* name, std::vector<double> arguments) {
    calls_.push_back(GlCall{name, std::move(arguments)});
}

// Linear scan that keeps the journal's order; Count is the size of this result.
std::vector<GlCall> GlJournal::CallsTo(const std::string& name) const {
    std::vector<GlCall> found;
    for (const GlCall& call : calls_)
        if (call.name == name) found.push_back(call);
    return found;
}

int GlJournal::Count(const std::string& name) const { return int(CallsTo(name).size()); }

std::vector<std::string> GlJournal::Names() const {
    std::vector<std::string> names;
    for (const GlCall& call : calls_) names.push_back(call.name);
    return names;
}

// Appended at the back; glGetError hands them out first in, first out, one per call.
void GlJournal::QueueGlErrors(std::initializer_list<unsigned> codes) {
    queued_errors_.insert(queued_errors_.end(), codes.begin(), codes.end());
}

// If the same attribute is given twice, FakedAttributeResult uses the earlier entry, because it
// returns on the first match.
void GlJournal::FailFBConfigAttribute(int attribute, int result) { failed_attributes_.emplace_back(attribute, result); }

// Returns false and leaves code untouched when the queue is empty; otherwise it removes and
// returns the oldest code.
bool GlJournal::TakeQueuedGlError(unsigned& code) {
    if (queued_errors_.empty()) return false;
    code = queued_errors_.front();
    queued_errors_.erase(queued_errors_.begin());
    return true;
}

// The first matching entry wins; result is left unchanged when nothing matches.
bool GlJournal::FakedAttributeResult(int attribute, int& result) const {
    for (const auto& [failed, answer] : failed_attributes_)
        if (failed == attribute) {
            result = answer;
            return true;
        }
    return false;
}

}  // namespace Nelo::testing

using namespace Nelo::testing;

extern "C" {

// Declarations of the originals that the wrappers below forward to once they have recorded the
// call.
GLXFBConfig* __real_glXChooseFBConfig(Display*, int, const int*, int*);
GLXContext __real_glXCreateNewContext(Display*, GLXFBConfig, int, GLXContext, Bool);
void __real_glXDestroyContext(Display*, GLXContext);
Bool __real_glXMakeContextCurrent(Display*, GLXDrawable, GLXDrawable, GLXContext);
GLXPbuffer __real_glXCreatePbuffer(Display*, GLXFBConfig, const int*);
void __real_glXDestroyPbuffer(Display*, GLXPbuffer);
void __real_glXSwapBuffers(Display*, GLXDrawable);
int __real_glXGetFBConfigAttrib(Display*, GLXFBConfig, int, int*);
int __real_XCloseDisplay(Display*);
GLenum __real_glGetError();
void __real_glMultMatrixf(const GLfloat*);
void __real_glLoadMatrixf(const GLfloat*);
void __real_glPushMatrix();
void __real_glPopMatrix();
void __real_glMatrixMode(GLenum);
void __real_glLoadIdentity();
void __real_glReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
void __real_glOrtho(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
void __real_glEnable(GLenum);
void __real_glDepthFunc(GLenum);
GLuint __real_glGenLists(GLsizei);
void __real_glDeleteLists(GLuint, GLsizei);
void __real_glNewList(GLuint, GLenum);
void __real_glEndList();
void __real_glCallList(GLuint);
void __real_glBegin(GLenum);
void __real_glEnd();
void __real_glVertex2f(GLfloat, GLfloat);
void __real_glVertex3f(GLfloat, GLfloat, GLfloat);
void __real_glVertex3fv(const GLfloat*);
void __real_glNormal3f(GLfloat, GLfloat, GLfloat);
void __real_glNormal3fv(const GLfloat*);
void __real_glTexCoord2f(GLfloat, GLfloat);
void __real_glTexCoord2fv(const GLfloat*);
void __real_glTexCoord3fv(const GLfloat*);
void __real_glColor3f(GLfloat, GLfloat, GLfloat);
void __real_glColor4f(GLfloat, GLfloat, GLfloat, GLfloat);
void __real_glMaterialf(GLenum, GLenum, GLfloat);
void __real_glMaterialfv(GLenum, GLenum, const GLfloat*);
void __real_glPointSize(GLfloat);
void __real_glLineWidth(GLfloat);

// The attribute list is recorded even when the faked empty answer is given; that answer sets
// *number to 0 and returns null without asking the server.
GLXFBConfig* __wrap_glXChooseFBConfig(Display* display, int screen, const int* attributes, int* number) {
    Record("glXChooseFBConfig", AttributeList(attributes));
    if (GlJournal::Active() && GlJournal::Active()->FindsNoFBConfig()) {
        *number = 0;
        return nullptr;
    }
    return __real_glXChooseFBConfig(display, screen, attributes, number);
}

GLXContext __wrap_glXCreateNewContext(Display* display, GLXFBConfig configuration, int type, GLXContext share,
                                      Bool direct) {
    Record("glXCreateNewContext", {Handle(configuration), double(type), Handle(share), double(direct)});
    return __real_glXCreateNewContext(display, configuration, type, share, direct);
}

void __wrap_glXDestroyContext(Display* display, GLXContext context) {
    Record("glXDestroyContext", {Handle(display), Handle(context)});
    __real_glXDestroyContext(display, context);
}

// Drawables are XIDs and are recorded as numbers; the display and the context are recorded as
// addresses.
Bool __wrap_glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read, GLXContext context) {
    Record("glXMakeContextCurrent", {Handle(display), double(draw), double(read), Handle(context)});
    return __real_glXMakeContextCurrent(display, draw, read, context);
}

GLXPbuffer __wrap_glXCreatePbuffer(Display* display, GLXFBConfig configuration, const int* attributes) {
    Record("glXCreatePbuffer", AttributeList(attributes));
    return __real_glXCreatePbuffer(display, configuration, attributes);
}

// The pbuffer is recorded by its XID, which matches the drawable recorded by glXMakeContextCurrent
// for the same buffer.
void __wrap_glXDestroyPbuffer(Display* display, GLXPbuffer pbuffer) {
    Record("glXDestroyPbuffer", {double(pbuffer)});
    __real_glXDestroyPbuffer(display, pbuffer);
}

void __wrap_glXSwapBuffers(Display* display, GLXDrawable drawable) {
    Record("glXSwapBuffers", {double(drawable)});
    __real_glXSwapBuffers(display, drawable);
}

// Recorded before deciding. A faked attribute makes this function return the faked number as its
// own return code, leaves *value unwritten and does not ask the server.
int __wrap_glXGetFBConfigAttrib(Display* display, GLXFBConfig configuration, int attribute, int* value) {
    Record("glXGetFBConfigAttrib", {double(attribute)});
    int result;
    if (GlJournal::Active() && GlJournal::Active()->FakedAttributeResult(attribute, result)) return result;
    return __real_glXGetFBConfigAttrib(display, configuration, attribute, value);
}

int __wrap_XCloseDisplay(Display* display) {
    Record("XCloseDisplay", {Handle(display)});
    return __real_XCloseDisplay(display);
}

// Each call records itself, then yields the next queued code if there is one. Only with an empty
// queue, or with no journal, does it reach the real glGetError. For example, after
// QueueGlErrors({GL_OUT_OF_MEMORY}) the first call returns that code and the second returns the
// real state.
GLenum __wrap_glGetError() {
    Record("glGetError");
    unsigned code;
    if (GlJournal::Active() && GlJournal::Active()->TakeQueuedGlError(code)) return code;
    return __real_glGetError();
}

void __wrap_glMultMatrixf(const GLfloat* m) {
    Record("glMultMatrixf", MatrixElements(m));
    __real_glMultMatrixf(m);
}

void __wrap_glLoadMatrixf(const GLfloat* m) {
    Record("glLoadMatrixf", MatrixElements(m));
    __real_glLoadMatrixf(m);
}

void __wrap_glPushMatrix() {
    Record("glPushMatrix");
    __real_glPushMatrix();
}

void __wrap_glPopMatrix() {
    Record("glPopMatrix");
    __real_glPopMatrix();
}

void __wrap_glMatrixMode(GLenum mode) {
    Record("glMatrixMode", {double(mode)});
    __real_glMatrixMode(mode);
}

void __wrap_glLoadIdentity() {
    Record("glLoadIdentity");
    __real_glLoadIdentity();
}

// Only the region, format and type are recorded; the destination pointer is not.
void __wrap_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* data) {
    Record("glReadPixels", {double(x), double(y), double(width), double(height), double(format), double(type)});
    __real_glReadPixels(x, y, width, height, format, type, data);
}

void __wrap_glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near, GLdouble far) {
    Record("glOrtho", {left, right, bottom, top, near, far});
    __real_glOrtho(left, right, bottom, top, near, far);
}

void __wrap_glEnable(GLenum capability) {
    Record("glEnable", {double(capability)});
    __real_glEnable(capability);
}

void __wrap_glDepthFunc(GLenum function) {
    Record("glDepthFunc", {double(function)});
    __real_glDepthFunc(function);
}

// Unlike the other wrappers, this one calls the real function first, so that the first list name
// it returns can be recorded next to the range.
GLuint __wrap_glGenLists(GLsizei range) {
    const GLuint first = __real_glGenLists(range);
    Record("glGenLists", {double(range), double(first)});
    return first;
}

void __wrap_glDeleteLists(GLuint list, GLsizei range) {
    Record("glDeleteLists", {double(list), double(range)});
    __real_glDeleteLists(list, range);
}

void __wrap_glNewList(GLuint list, GLenum mode) {
    // The list name is recorded so that tests can pair glNewList, glCallList and glDeleteLists
    // with the name that glGenLists produced.
    Record("glNewList", {double(list), double(mode)});
    __real_glNewList(list, mode);
}

void __wrap_glEndList() {
    Record("glEndList");
    __real_glEndList();
}

void __wrap_glCallList(GLuint list) {
    Record("glCallList", {double(list)});
    __real_glCallList(list);
}

// The mode is recorded as a number, so it compares equal to Begin(GL_TRIANGLE_STRIP) in the
// expected tables.
void __wrap_glBegin(GLenum mode) {
    Record("glBegin", {double(mode)});
    __real_glBegin(mode);
}

void __wrap_glEnd() {
    Record("glEnd");
    __real_glEnd();
}

// Kept under its own name; DrawCalls does not merge it with glVertex3f.
void __wrap_glVertex2f(GLfloat x, GLfloat y) {
    Record("glVertex2f", {x, y});
    __real_glVertex2f(x, y);
}

void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    Record("glVertex3f", {x, y, z});
    __real_glVertex3f(x, y, z);
}

// Recorded under the pointer form's name and reading three elements; DrawCalls renames it to
// glVertex3f before any comparison.
void __wrap_glVertex3fv(const GLfloat* v) {
    Record("glVertex3fv", {v[0], v[1], v[2]});
    __real_glVertex3fv(v);
}

void __wrap_glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    Record("glNormal3f", {x, y, z});
    __real_glNormal3f(x, y, z);
}

void __wrap_glNormal3fv(const GLfloat* v) {
    Record("glNormal3fv", {v[0], v[1], v[2]});
    __real_glNormal3fv(v);
}

void __wrap_glTexCoord2f(GLfloat s, GLfloat t) {
    Record("glTexCoord2f", {s, t});
    __real_glTexCoord2f(s, t);
}

// Reads two elements, matching the two-coordinate value form that DrawCalls renames it to.
void __wrap_glTexCoord2fv(const GLfloat* v) {
    Record("glTexCoord2fv", {v[0], v[1]});
    __real_glTexCoord2fv(v);
}

void __wrap_glTexCoord3fv(const GLfloat* v) {
    Record("glTexCoord3fv", {v[0], v[1], v[2]});
    __real_glTexCoord3fv(v);
}

void __wrap_glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    Record("glColor3f", {r, g, b});
    __real_glColor3f(r, g, b);
}

void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    Record("glColor4f", {r, g, b, a});
    __real_glColor4f(r, g, b, a);
}

void __wrap_glMaterialf(GLenum face, GLenum name, GLfloat value) {
    Record("glMaterialf", {double(face), double(name), value});
    __real_glMaterialf(face, name, value);
}

// The four values of a colour; one for GL_SHININESS.
void __wrap_glMaterialfv(GLenum face, GLenum name, const GLfloat* values) {
    // Face and name come first, then the values. For example, GL_SHININESS with {32} records
    // {face, GL_SHININESS, 32}, while GL_DIFFUSE records face, name and four floats.
    std::vector<double> arguments{double(face), double(name)};
    arguments.insert(arguments.end(), values, values + (name == GL_SHININESS ? 1 : 4));
    Record("glMaterialfv", std::move(arguments));
    __real_glMaterialfv(face, name, values);
}

void __wrap_glPointSize(GLfloat size) {
    Record("glPointSize", {size});
    __real_glPointSize(size);
}

// As in every wrapper, recording comes before forwarding, so the journal shows the call whatever
// the real function then does.
void __wrap_glLineWidth(GLfloat width) {
    Record("glLineWidth", {width});
    __real_glLineWidth(width);
}

}  // extern "C"
