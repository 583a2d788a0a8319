#pragma once
// The GL call journal of the tests. Test programs link with -Wl,--wrap= for
// the calls below (nelo_gl_test_support in gl/CMakeLists.txt takes the list
// from gl_journal.cpp), so every such call from the program and its libraries
// comes to a wrapper that records it and its arguments, then calls the real
// function: Mesa still draws. A wrapper can fake a result to reach an error
// branch.
//
// Wrapped: glXChooseFBConfig, glXCreateNewContext, glXDestroyContext,
// glXMakeContextCurrent, glXCreatePbuffer, glXDestroyPbuffer, glXSwapBuffers,
// glXGetFBConfigAttrib, XCloseDisplay, glGetError, glMultMatrixf,
// glLoadMatrixf, glPushMatrix, glPopMatrix, glMatrixMode, glLoadIdentity,
// glReadPixels, glOrtho, glEnable, glDepthFunc, glGenLists (recorded with the
// first name it returns), glDeleteLists, glNewList, glEndList, glCallList,
// and the immediate-mode calls of the drawing library: glBegin, glEnd,
// glVertex2f, glVertex3f, glVertex3fv, glNormal3f, glNormal3fv, glTexCoord2f,
// glTexCoord2fv, glTexCoord3fv, glColor3f, glColor4f, glMaterialf,
// glMaterialfv, glPointSize, glLineWidth.

#include <initializer_list>
#include <string>
#include <vector>

namespace Nelo::testing {

// One call: its name and its arguments as numbers. An attribute list ending
// in None is recorded as its entries without the None; a matrix as its 16
// elements; handles as their addresses or ids.
struct GlCall {
    std::string name;
    std::vector<double> arguments;
};

// Records the wrapped calls made while it lives; one journal at a time.
class GlJournal {
public:
    GlJournal();
    ~GlJournal();
    GlJournal(const GlJournal&) = delete;
    GlJournal& operator=(const GlJournal&) = delete;

    const std::vector<GlCall>& Calls() const { return calls_; }
    std::vector<GlCall> CallsTo(const std::string& name) const;
    int Count(const std::string& name) const;
    // The names of the calls in order, for a quick look at a sequence.
    std::vector<std::string> Names() const;
    void Clear() { calls_.clear(); }

    // glGetError answers these codes first, before it asks GL.
    void QueueGlErrors(std::initializer_list<unsigned> codes);
    // glXGetFBConfigAttrib answers the result for the attribute without asking GLX.
    void FailFBConfigAttribute(int attribute, int result);
    // glXChooseFBConfig finds no configuration, without asking GLX.
    void FindNoFBConfig() { find_no_configuration_ = true; }

    // For the wrappers.
    static GlJournal* Active();
    void Record(const char* name, std::vector<double> arguments);
    bool TakeQueuedGlError(unsigned& code);
    bool FakedAttributeResult(int attribute, int& result) const;
    bool FindsNoFBConfig() const { return find_no_configuration_; }

private:
    std::vector<GlCall> calls_;
    std::vector<unsigned> queued_errors_;
    std::vector<std::pair<int, int>> failed_attributes_;
    bool find_no_configuration_ = false;
};

}  // namespace Nelo::testing
