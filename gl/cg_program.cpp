/*
 * Wraps the Cg runtime for GL, each operation asking CgEnabled first, so a set NELO_CG_DISABLED
 * makes them no-ops. CgContext creates a Cg context and installs an error callback that, while the
 * process-wide reporting flag is on, prints the newest context's last listing and raises.
 * CgProgram compiles text or a file in a given context or in the current display's, made on
 * demand, then loads it and caches the state-matrix uniforms that Bind fills from GL. Parameters
 * are looked up by name and cached; listings are parsed into messages by a pattern.
 */
#include "gl/cg_program.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
// libstdc++'s regex compiler trips GCC 12's uninitialised-use analysis.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "core/errors.h"
#include "core/system.h"
#include "gl/gl_display.h"
#include "gl/gl_texture.h"

namespace Nelo {

namespace {

// Process-wide, GL thread only.
bool error_reporting = false;
// Set by each CgContext constructed, so the callback shows the listing of the newest context.
CGcontext listing_context = nullptr;

// By index: the Cg matrix transform, and the suffix of the uniform names.
constexpr const char* MATRIX_SUFFIXES[4] = {"", "_transpose", "_inverse", "_inverse_transpose"};

}  // namespace

// Groups: 1 the file, 2 the line, 3 warning or error, 4 the text; the five characters before ": "
// are matched without being kept. "a.cg(3) : error ABCDE: bad" gives a.cg, 3, error and bad.
const char* const CG_LISTING_PATTERN = "^([^ ]*)\\(([0-9]+)\\) : (warning|error) .....: (.*)$";

bool CgEnabled() {
    // Read once, on the first call; a later change to the environment has no effect.
    static const bool disabled = IsEnvironmentSet("NELO_CG_DISABLED");
    return !disabled;
}

void CheckCgError(const String& context) {
    const CGerror error = cgGetError();
    // Cg's pending error is read and cleared here; an error raises with its Cg text and the
    // context.
    if (error != CG_NO_ERROR) Error("CG error: %s: %s\n", cgGetErrorString(error), context.c_str());
}

bool CgProfileSupported(CGprofile profile) { return cgGLIsProfileSupported(profile) != 0; }

void CgEnableClientState(CGparameter parameter) {
    if (CgEnabled()) cgGLEnableClientState(parameter);
}

void CgDisableClientState(CGparameter parameter) {
    if (CgEnabled()) cgGLDisableClientState(parameter);
}

// ---- context

CgContext::CgContext(bool report) {
    CgEnabled();  // the switch is read before the first Cg operation
    context_ = cgCreateContext();
    CheckCgError("");
    listing_context = context_;
    // The callback is set for the whole Cg runtime, the same function for every context.
    cgSetErrorCallback(&CgContext::ErrorCallback);
    error_reporting = report;
}

CgContext::~CgContext() {
    // The error callback can raise from inside Cg; a destructor must not let an exception out, so
    // it becomes a warning.
    try {
        cgDestroyContext(context_);
    } catch (const Exception& e) {
        Warning("%s", e.Message().c_str());
    }
}

void CgContext::SetErrorReporting(bool report) { error_reporting = report; }

bool CgContext::ErrorReporting() { return error_reporting; }

void CgContext::ErrorCallback() {
    // With reporting off the error is not read, so it stays pending for the next CheckCgError or
    // cgGetError.
    if (!error_reporting) return;
    const CGerror error = cgGetError();
    if (error == CG_NO_ERROR) return;
    // The listing goes to standard output before the raise, as the exception carries only the
    // error string.
    if (const char* listing = cgGetLastListing(listing_context)) std::puts(listing);
    Error("Cg error: %s", cgGetErrorString(error));
}

// ---- program construction

CgProgram::CgProgram() : profile_(CGprofile(0)) {}

// The delegating constructor gives a null profile first; with Cg disabled nothing is compiled and
// the later calls are no-ops.
CgProgram::CgProgram(const CgSourceText& source, CGprofile profile, bool quiet) : CgProgram() {
    profile_ = profile;
    if (!CgEnabled()) return;
    UseDisplayContext();
    Compile(display_->GetCgContext(), source, quiet);
}

CgProgram::CgProgram(const CgSourceFile& file, CGprofile profile, bool quiet) : CgProgram() {
    profile_ = profile;
    if (!CgEnabled()) return;
    UseDisplayContext();
    Compile(display_->GetCgContext(), file, quiet);
}

CgProgram::CgProgram(CgContext* context, const CgSourceText& source, CGprofile profile, bool quiet) : CgProgram() {
    profile_ = profile;
    if (!CgEnabled()) return;
    Compile(context, source, quiet);
}

CgProgram::CgProgram(CgContext* context, const CgSourceFile& file, CGprofile profile, bool quiet) : CgProgram() {
    profile_ = profile;
    if (!CgEnabled()) return;
    Compile(context, file, quiet);
}

void CgProgram::UseDisplayContext() {
    // With RAISE_ERROR a missing current display raises. The display gets a context with reporting
    // on only the first time, parented to the display.
    display_ = GlDisplay::Current(RAISE_ERROR);
    if (!display_->GetCgContext()) {
        auto* context = new CgContext(true);
        display_->SetCgContext(context);
        context->SetParent(display_, true);
    }
}

void CgProgram::TakeListing(CgContext* context) {
    // Cg may have no listing; the previous listing_ then stays.
    if (const char* listing = cgGetLastListing(context->Context())) listing_ = listing;
}

void CgProgram::Compile(CgContext* context, const CgSourceText& source, bool quiet) {
    // Parented before compiling, so that the destructor's Parent() test holds for the program from
    // the start.
    SetParent(context, false);
    program_ = cgCreateProgram(context->Context(), CG_SOURCE, source.text.c_str(), profile_, nullptr, nullptr);
    TakeListing(context);
    // Quiet and failed: no raise, program_ null and the listing kept for ParseListing; a pending
    // Cg error stays unread.
    if (!program_ && quiet) return;
    try {
        CheckCgError("");
        if (!program_) Error("Create program failed");
    } catch (...) {
        // A failure of the check or of the null test destroys a program made so far and rethrows,
        // so program_ is not left half made.
        if (program_) cgDestroyProgram(program_);
        program_ = nullptr;
        throw;
    }
    Load();
}

void CgProgram::Compile(CgContext* context, const CgSourceFile& file, bool quiet) {
    SetParent(context, false);
    CheckCgError("");
    // Reporting goes off for the file compile only, and is set back on afterwards on both the
    // return and the exception path, whatever it was before.
    if (quiet) CgContext::SetErrorReporting(false);
    try {
        program_ = cgCreateProgramFromFile(context->Context(), CG_SOURCE, file.name.c_str(), profile_, nullptr, nullptr);
    } catch (...) {
        if (quiet) CgContext::SetErrorReporting(true);
        throw;
    }
    TakeListing(context);
    if (quiet) CgContext::SetErrorReporting(true);
    if (!program_ && quiet) return;
    // Without quiet, a failed compile stops here with the assertion.
    Assert(cgIsProgram(program_) != 0, "Assert failed: cgIsProgram(program)");
    Load();
}

void CgProgram::Load() {
    // Checks before and after loading; any raise here, from the checks or from FindStateMatrices,
    // destroys the program and leaves program_ null.
    try {
        CheckCgError("");
        cgGLLoadProgram(program_);
        CheckCgError("");
        FindStateMatrices();
    } catch (...) {
        cgDestroyProgram(program_);
        program_ = nullptr;
        throw;
    }
}

void CgProgram::FindStateMatrices() {
    for (int i = 0; i < 4; ++i) {
        // Twelve names, from "model_view" to "model_view_projection_inverse_transpose"; a uniform
        // the program does not declare stays null and SetStateMatrices skips it.
        model_view_[i] = Parameter(String("model_view") + MATRIX_SUFFIXES[i], RETURN_NULL);
        projection_[i] = Parameter(String("projection") + MATRIX_SUFFIXES[i], RETURN_NULL);
        model_view_projection_[i] = Parameter(String("model_view_projection") + MATRIX_SUFFIXES[i], RETURN_NULL);
    }
}

CgProgram::~CgProgram() {
    if (!CgEnabled()) return;
    try {
        // A display that is not current is only warned about, so that the destructor goes on.
        if (display_) display_->CheckCurrent();
    } catch (const Exception& e) {
        Warning("%s", e.Message().c_str());
    }
    // A program whose context was destroyed went with it.
    if (program_ && Parent()) {
        try {
            cgDestroyProgram(program_);
        } catch (const Exception& e) {
            Warning("%s", e.Message().c_str());
        }
    }
}

// ---- program operations

String CgProgram::CompiledText() const {
    if (!CgEnabled()) return String();
    String text = cgGetProgramString(program_, CG_COMPILED_PROGRAM);
    CheckCgError("");
    return text;
}

void CgProgram::EnableProfile() {
    if (!CgEnabled()) return;
    cgGLEnableProfile(profile_);
    CheckCgError("");
}

void CgProgram::DisableProfile() {
    if (!CgEnabled()) return;
    cgGLDisableProfile(profile_);
    CheckCgError("");
}

void CgProgram::Bind() {
    if (!CgEnabled()) return;
    // Binding fills the state-matrix uniforms from GL's current matrices; after the GL matrices
    // change, SetStateMatrices alone refreshes them.
    cgGLBindProgram(program_);
    CheckCgError("");
    SetStateMatrices();
}

void CgProgram::EnableAndBind() {
    if (!CgEnabled()) return;
    cgGLEnableProfile(profile_);
    CheckCgError("");
    cgGLBindProgram(program_);
    CheckCgError("");
    SetStateMatrices();
}

void CgProgram::SetStateMatrices() {
    if (!CgEnabled()) return;
    for (int i = 0; i < 4; ++i) {
        // The index is Cg's matrix transform: 0 identity, 1 transpose, 2 inverse, 3 inverse
        // transpose, matching the suffix of the uniform found at that index.
        const CGGLenum transform = CGGLenum(i);
        if (model_view_[i]) cgGLSetStateMatrixParameter(model_view_[i], CG_GL_MODELVIEW_MATRIX, transform);
        if (projection_[i]) cgGLSetStateMatrixParameter(projection_[i], CG_GL_PROJECTION_MATRIX, transform);
        if (model_view_projection_[i])
            cgGLSetStateMatrixParameter(model_view_projection_[i], CG_GL_MODELVIEW_PROJECTION_MATRIX, transform);
    }
}

CGparameter CgProgram::Parameter(const String& name, const OnMissing& policy) {
    if (!CgEnabled()) return nullptr;
    // operator[] adds a null entry for a new name; only a found parameter is returned from the
    // cache, so a missing name is asked of Cg again on each call.
    CGparameter& entry = parameters_[name];
    if (entry) return entry;
    entry = cgGetNamedParameter(program_, name.c_str());
    if (!entry) {
        // RETURN_NULL gives null for a missing name; any other policy raises "Unknown parameter: "
        // with the name.
        if (policy == RETURN_NULL) return nullptr;
        Error("Unknown parameter: %s", name.c_str());
    }
    CheckCgError("");
    return entry;
}

// The setters by name: nothing while Cg is disabled, else the lookup that
// raises for an undeclared name, then the setter of the parameter.
#define NELO_CG_BY_NAME(call)                                      \
    if (!CgEnabled()) return;                                      \
    CGparameter parameter = Parameter(name, RAISE_ERROR);          \
    call

// Each name form raises for a name the program does not declare, then calls the parameter form of
// the same setter.
void CgProgram::SetParameter1f(const String& name, float x) { NELO_CG_BY_NAME(SetParameter1f(parameter, x);) }
void CgProgram::SetParameter2f(const String& name, float x, float y) {
    NELO_CG_BY_NAME(SetParameter2f(parameter, x, y);)
}
void CgProgram::SetParameter3f(const String& name, float x, float y, float z) {
    NELO_CG_BY_NAME(SetParameter3f(parameter, x, y, z);)
}
void CgProgram::SetParameter4f(const String& name, float x, float y, float z, float w) {
    NELO_CG_BY_NAME(SetParameter4f(parameter, x, y, z, w);)
}
void CgProgram::SetParameter2fv(const String& name, const float* values) {
    NELO_CG_BY_NAME(SetParameter2fv(parameter, values);)
}
void CgProgram::SetParameter3fv(const String& name, const float* values) {
    NELO_CG_BY_NAME(SetParameter3fv(parameter, values);)
}
void CgProgram::SetParameterfv(const String& name, const float* values, int count) {
    NELO_CG_BY_NAME(SetParameterfv(parameter, values, count);)
}
void CgProgram::SetMatrixParameterfc(const String& name, const float* matrix) {
    NELO_CG_BY_NAME(SetMatrixParameterfc(parameter, matrix);)
}
void CgProgram::SetTextureParameter(const String& name, const GlTexture& texture) {
    NELO_CG_BY_NAME(SetTextureParameter(parameter, texture);)
}
void CgProgram::SetTextureParameter(const String& name, unsigned int& texture) {
    NELO_CG_BY_NAME(SetTextureParameter(parameter, texture);)
}
void CgProgram::EnableTextureParameter(const String& name) { NELO_CG_BY_NAME(EnableTextureParameter(parameter);) }
void CgProgram::DisableTextureParameter(const String& name) { NELO_CG_BY_NAME(DisableTextureParameter(parameter);) }

#undef NELO_CG_BY_NAME

void CgProgram::SetParameter1f(CGparameter parameter, float x) {
    if (CgEnabled()) cgGLSetParameter1f(parameter, x);
}
void CgProgram::SetParameter2f(CGparameter parameter, float x, float y) {
    if (CgEnabled()) cgGLSetParameter2f(parameter, x, y);
}
void CgProgram::SetParameter3f(CGparameter parameter, float x, float y, float z) {
    if (CgEnabled()) cgGLSetParameter3f(parameter, x, y, z);
}
void CgProgram::SetParameter4f(CGparameter parameter, float x, float y, float z, float w) {
    if (CgEnabled()) cgGLSetParameter4f(parameter, x, y, z, w);
}
void CgProgram::SetParameter2fv(CGparameter parameter, const float* values) {
    if (CgEnabled()) cgGLSetParameter2fv(parameter, values);
}
void CgProgram::SetParameter3fv(CGparameter parameter, const float* values) {
    if (CgEnabled()) cgGLSetParameter3fv(parameter, values);
}
void CgProgram::SetParameterfv(CGparameter parameter, const float* values, int count) {
    if (!CgEnabled()) return;
    using Setter = void (*)(CGparameter, const float*);
    static constexpr Setter SETTERS[4] = {cgGLSetParameter1fv, cgGLSetParameter2fv, cgGLSetParameter3fv,
                                          cgGLSetParameter4fv};
    // A count of 1 to 4 picks cgGLSetParameter1fv to 4fv by count - 1; 0 or 5 raises before the
    // table is indexed.
    if (count < 1 || count > 4) Error("Unknown size for Cg parameter");
    SETTERS[count - 1](parameter, values);
}
void CgProgram::SetMatrixParameterfc(CGparameter parameter, const float* matrix) {
    if (CgEnabled()) cgGLSetMatrixParameterfc(parameter, matrix);
}
void CgProgram::SetTextureParameter(CGparameter parameter, const GlTexture& texture) {
    if (CgEnabled()) cgGLSetTextureParameter(parameter, texture.Name());
}
void CgProgram::SetTextureParameter(CGparameter parameter, unsigned int& texture) {
    if (CgEnabled()) cgGLSetTextureParameter(parameter, texture);
}
void CgProgram::EnableTextureParameter(CGparameter parameter) {
    if (CgEnabled()) cgGLEnableTextureParameter(parameter);
}
void CgProgram::DisableTextureParameter(CGparameter parameter) {
    if (CgEnabled()) cgGLDisableTextureParameter(parameter);
}

// ---- listings

std::vector<CgMessage> CgProgram::ParseListing() const { return ParseCgListing(listing_, CG_LISTING_PATTERN); }

std::vector<CgMessage> ParseCgListing(const String& listing, const String& pattern) {
    Strings lines;
    SplitInto(listing, lines, "\n", false, false);
    std::regex re;
    bool valid = true;
    try {
        re.assign(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
        valid = false;
    }
    // An invalid pattern raises this assertion before any line is read.
    Assert(valid, "Assert failed: re.isValid()");

    std::vector<CgMessage> messages;
    const std::size_t count = lines.Number();
    for (std::size_t i = 0; i < count; ++i) {
        std::smatch match;
        const std::string& line = *lines[i];
        // Lines that do not match, such as tab lines with no message before them, are skipped.
        if (!std::regex_search(line, match, re)) continue;
        CgMessage message;
        message.kind = match[3] == "error" ? CgMessage::ERROR : CgMessage::WARNING;
        message.file = match[1].str();
        const long line_number = std::strtol(match[2].str().c_str(), nullptr, 10);
        // Group 2 holds only digits; a number past INT_MAX, strtol's LONG_MAX on overflow among
        // them, is clamped to INT_MAX.
        message.line = line_number > INT_MAX ? INT_MAX : int(line_number);
        message.text = match[4].str();
        // Lines that start with a tab continue the message: each is trimmed and appended after one
        // blank, so "bad" and "\tnear x" give "bad near x", and i moves past them.
        while (i + 1 < count && !lines[i + 1]->empty() && (*lines[i + 1])[0] == '\t') {
            message.text = Trimmed(message.text) + " " + Trimmed(*lines[i + 1]);
            ++i;
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

}  // namespace Nelo
