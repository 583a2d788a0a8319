// The Cg runtime stand-in: handles, errors, the journal, the record mode and
// the GLSL mode. Everything runs on the thread that owns the GL context;
// nothing locks.
//
// The GLSL mode compiles each program's GLSL form at creation and links the
// pair of programs bound to the enabled profiles when they are used, once per
// pair. Parameter values live with their program and reach the linked
// program when it is used and whenever they change while it is.

#include <Cg/cg.h>
#include <Cg/cgGL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>

#include "core/errors.h"
#include "platform/cg/cg_glsl.h"
#include "platform/cg/cg_layout.h"
#include "platform/cg/cg_testing.h"

// After our headers, which have names that Xlib's macros (Bool, None) would replace.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

namespace Nelo::CgStandIn {
namespace {

// Program files are a few kilobytes; refuse anything that is plainly not one.
constexpr off_t MAX_PROGRAM_FILE_SIZE = 16 << 20;

using Id = std::uintptr_t;

// One handle's state. The record keeps every value a setter stores, in both modes, and is what
// Record() hands back; glsl says where the value goes in GL and which calls the parameter takes.
struct Parameter {
    Id id = 0;
    // The id of the owning program. UploadIfInUse compares it with the pair in use, and HandleText
    // shows it as "program:N/name".
    Id program = 0;
    ParameterRecord record;
    GlslParameter glsl;  // GLSL mode
};

// Owns its parameters through unique_ptr. by_name and Runtime::parameters only point into them, so
// DestroyProgram must drop the registry entries before the Program itself goes.
struct Program {
    Id id = 0;
    // The id of the owning context; a failed link writes its listing there.
    Id context = 0;
    CGprofile profile = CG_PROFILE_VP30;
    String source;
    String file;       // the program file; empty for a source text
    GlslProgram glsl;  // GLSL mode
    // The compiled shader object. It is 0 in record mode and after ReleaseGl.
    GLuint shader = 0;
    std::vector<std::unique_ptr<Parameter>> parameters;
    // Keyed by the layout's parameter names, so an input member is found as "IN.member". When two
    // parameters share a name, the later one wins.
    std::map<String, Parameter*> by_name;
};

// listing is empty when the last compile in this context left no text. programs holds ids in
// creation order and is kept in step by DestroyProgram.
struct Context {
    Id id = 0;
    std::optional<String> listing;
    std::vector<Id> programs;
};

// A linked pair: the programs bound to the two profiles (0 for a profile not
// in use) and the uniform locations by parameter.
using PairKey = std::pair<Id, Id>;
// A location of -1 means the linker kept no such uniform; Upload skips it.
struct LinkedPair {
    GLuint program = 0;
    std::map<Id, GLint> locations;
};

// Indices into Runtime::bound and Runtime::enabled.
enum ProfileIndex { VERTEX_PROFILE, FRAGMENT_PROFILE };

// The whole runtime state, reached only through State().
struct Runtime {
    Mode mode = Mode::GLSL;
    // The last error raised. It stays until cgGetError reads it, and a later error overwrites one
    // that was never read.
    CGerror pending = CG_NO_ERROR;
    CGerrorCallbackFunc callback = nullptr;
    // Set by CallbackScope while the callback runs, so that Raise does not call the callback
    // again.
    bool in_callback = false;
    // One count for every kind of handle, never reused, so that a handle of
    // one kind or a dead one is never taken for a live one.
    Id last_id = 0;
    // contexts and programs own their objects. parameters only borrows pointers into the programs.
    std::map<Id, std::unique_ptr<Context>> contexts;
    std::map<Id, std::unique_ptr<Program>> programs;
    std::map<Id, Parameter*> parameters;
    // Holds the newest JOURNAL_LIMIT calls. calls counts every logged call, including those
    // already dropped from the journal.
    std::deque<Call> journal;
    long calls = 0;
    // A one-shot listing set by FailNextCompile. It is used by the next CreateProgram that passes
    // its argument checks.
    std::optional<String> forced_listing;
    // GLSL mode: what is bound and enabled per profile, the linked pairs and
    // the one in use.
    Id bound[2] = {0, 0};
    // A profile counts for linking only while it is enabled and has a bound program.
    bool enabled[2] = {false, false};
    std::map<PairKey, LinkedPair> pairs;
    // The key of the pair glUseProgram was last given; empty when GL uses no program.
    std::optional<PairKey> in_use;
    // The contexts whose features were checked, with the answer.
    std::map<GLXContext, bool> supported;
};

// Never destroyed: contexts that static holders release at exit still find it.
Runtime& State() {
    // A heap object with no delete, so no static destructor runs before other statics that may
    // still call in.
    static Runtime* runtime = new Runtime;
    return *runtime;
}

struct ErrorText {
    CGerror error;
    const char* name;
    const char* text;
};
// name is what the journal shows; text is what cgGetErrorString returns.
const ErrorText ERRORS[] = {
    {CG_NO_ERROR, "CG_NO_ERROR", "No error has occurred."},
    {CG_COMPILER_ERROR, "CG_COMPILER_ERROR", "The program did not compile; the listing gives the reason."},
    {CG_INVALID_CONTEXT_HANDLE_ERROR, "CG_INVALID_CONTEXT_HANDLE_ERROR", "The context handle is not a live context."},
    {CG_INVALID_PROGRAM_HANDLE_ERROR, "CG_INVALID_PROGRAM_HANDLE_ERROR", "The program handle is not a live program."},
    {CG_INVALID_PARAM_HANDLE_ERROR, "CG_INVALID_PARAM_HANDLE_ERROR",
     "The parameter handle is not a parameter of a live program."},
    {CG_INVALID_PROFILE_ERROR, "CG_INVALID_PROFILE_ERROR", "The profile is not supported."},
    {CG_INVALID_ENUMERANT_ERROR, "CG_INVALID_ENUMERANT_ERROR", "The enumerant is not valid for this call."},
    {CG_INVALID_POINTER_ERROR, "CG_INVALID_POINTER_ERROR", "A pointer that the call needs is null."},
    {CG_FILE_READ_ERROR, "CG_FILE_READ_ERROR", "The program file could not be read; the listing gives the reason."},
    {CG_NOT_AVAILABLE_ERROR, "CG_NOT_AVAILABLE_ERROR",
     "The GLSL mode of the Cg runtime needs a current GL context with GLSL 1.20 and rectangle textures."},
    {CG_INVALID_PARAMETER_ERROR, "CG_INVALID_PARAMETER_ERROR", "The parameter does not take this call."},
    {CG_INVALID_VALUE_TYPE_ERROR, "CG_INVALID_VALUE_TYPE_ERROR",
     "The values' component count or type is not valid for this call."},
};

// A linear search. Any code not in the table gives nullptr, which callers turn into a number or
// "Unknown error.".
const ErrorText* FindError(CGerror error) {
    for (const ErrorText& entry : ERRORS)
        if (entry.error == error) return &entry;
    return nullptr;
}

// Text(CGGLenum) indexes this table with the enumerant's own value, so the order must follow the
// enumerants' values.
const char* const GL_ENUM_NAMES[] = {
    "CG_GL_MATRIX_IDENTITY",
    "CG_GL_MATRIX_TRANSPOSE",
    "CG_GL_MATRIX_INVERSE",
    "CG_GL_MATRIX_INVERSE_TRANSPOSE",
    "CG_GL_MODELVIEW_MATRIX",
    "CG_GL_PROJECTION_MATRIX",
    "CG_GL_MODELVIEW_PROJECTION_MATRIX",
};

// Only these two profiles exist here; every other value is refused.
bool IsProfile(CGprofile profile) { return profile == CG_PROFILE_VP30 || profile == CG_PROFILE_FP30; }
// Both range checks rely on each group of enumerants being contiguous.
bool IsTransform(CGGLenum value) { return value >= CG_GL_MATRIX_IDENTITY && value <= CG_GL_MATRIX_INVERSE_TRANSPOSE; }
bool IsMatrix(CGGLenum value) { return value >= CG_GL_MODELVIEW_MATRIX && value <= CG_GL_MODELVIEW_PROJECTION_MATRIX; }

// Handles are the ids themselves.
template <typename Handle>
Handle HandleOf(Id id) {
    // A handle is its id cast to the handle's pointer type. Ids start at 1 because last_id is
    // pre-incremented, so no live object has a null handle.
    return reinterpret_cast<Handle>(id);
}
template <typename Handle>
Id IdOf(Handle handle) {
    return reinterpret_cast<Id>(handle);
}

// Gives null for an id that was never issued, has been destroyed or belongs to another kind of
// handle.
template <typename T>
T* Find(const std::map<Id, std::unique_ptr<T>>& registry, Id id) {
    auto found = registry.find(id);
    return found == registry.end() ? nullptr : found->second.get();
}
Context* FindContext(CGcontext handle) { return Find(State().contexts, IdOf(handle)); }
Program* FindProgram(CGprogram handle) { return Find(State().programs, IdOf(handle)); }
// A separate lookup because the parameter registry holds raw pointers, not owners.
Parameter* FindParameter(CGparameter handle) {
    auto found = State().parameters.find(IdOf(handle));
    return found == State().parameters.end() ? nullptr : found->second;
}

// ---- The journal's texts.

String Text(CGcontext handle) { return HandleText(handle); }
String Text(CGprogram handle) { return HandleText(handle); }
String Text(CGparameter handle) { return HandleText(handle); }
// Nine significant digits are enough to write any float so that it reads back to the same value.
String Text(float value) { return Format("%.9g", static_cast<double>(value)); }
// A null pointer is logged as the bare word null, which keeps it apart from a quoted string.
String Text(const char* text) { return text ? Quote(text, true) : String("null"); }
String Text(CGprofile profile) {
    if (profile == CG_PROFILE_VP30) return "CG_PROFILE_VP30";
    if (profile == CG_PROFILE_FP30) return "CG_PROFILE_FP30";
    return String(static_cast<int>(profile));
}
String Text(CGenum value) {
    if (value == CG_SOURCE) return "CG_SOURCE";
    if (value == CG_COMPILED_PROGRAM) return "CG_COMPILED_PROGRAM";
    return String(static_cast<int>(value));
}
String Text(CGGLenum value) {
    // Any value outside both ranges is logged as its number.
    if (IsTransform(value) || IsMatrix(value)) return GL_ENUM_NAMES[value];
    return String(static_cast<int>(value));
}
String Text(CGerror error) {
    const ErrorText* entry = FindError(error);
    return entry ? String(entry->name) : String(static_cast<int>(error));
}
// Logs exactly count values, e.g. {1, 2, 3} for a 3fv call. A null array is logged as null.
String Text(const float* values, int count) {
    if (!values) return "null";
    String text = "{";
    for (int i = 0; i < count; ++i) text += (i ? ", " : "") + Text(values[i]);
    return text + "}";
}
// Walks the list up to its terminating null entry.
String Text(const char** list) {
    if (!list) return "null";
    String text = "{";
    for (const char** item = list; *item; ++item) text += (item == list ? "" : ", ") + Text(*item);
    return text + "}";
}
String PointerText(const void* pointer) { return pointer ? Format("%p", pointer) : String("null"); }

// calls is incremented before the push, so the first call is numbered 1. Once the journal grows
// past JOURNAL_LIMIT, the oldest entry is dropped, so the numbers kept need not start at 1.
void Log(const char* function, std::vector<String> arguments) {
    Runtime& runtime = State();
    ++runtime.calls;
    runtime.journal.push_back(Call{runtime.calls, function, std::move(arguments)});
    if (runtime.journal.size() > JOURNAL_LIMIT) runtime.journal.pop_front();
}

// ---- Errors.

class CallbackScope {
public:
    // RAII, so in_callback is cleared even when the callback throws.
    CallbackScope() { State().in_callback = true; }
    ~CallbackScope() { State().in_callback = false; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

// Records the error and calls the installed callback, which may raise: every
// call raises last, with its own work done or undone. A Cg call that the
// callback itself makes records its error without calling it again, so a
// failing call inside the callback cannot recurse.
void Raise(CGerror error) {
    // pending is set before the callback runs, so the callback can read this error with
    // cgGetError.
    Runtime& runtime = State();
    runtime.pending = error;
    // With no callback, or inside one, the error is only recorded.
    if (!runtime.callback || runtime.in_callback) return;
    CallbackScope scope;
    runtime.callback();
}

// ListingLine("a.cg", 3, "x") gives "a.cg(3) : error C0000: x". A program from a source text has
// an empty file, giving "(3) : error C0000: x".
String ListingLine(const String& file, int line, const String& text) {
    return Format("%s(%d) : error C0000: ", file.c_str(), line) + text;
}

// ---- The GL side of the GLSL mode.

bool HasExtension(const char* extensions, const char* name) {
    // A hit counts only as a whole space-separated word. A longer name that starts with the one
    // asked for fails the end check, and the search goes on past it.
    std::size_t length = std::strlen(name);
    for (const char* at = extensions; at && (at = std::strstr(at, name)); at += length)
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

// Whether the current context has GLSL 1.20, rectangle textures and the
// swizzles of scalars; asked once per context.
bool ContextSupported() {
    // Without a current GLX context, nothing is cached and the answer is false.
    GLXContext context = glXGetCurrentContext();
    if (!context) return false;
    // The map is keyed by context, so each context runs the GL queries only the first time it is
    // asked.
    auto [place, added] = State().supported.emplace(context, false);
    if (added) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        char* end = nullptr;
        // For "1.20 NVIDIA", strtol reads 1 and leaves end on ".", then minor reads 20. A null
        // version gives 0 and fails the test.
        long major = version ? std::strtol(version, &end, 10) : 0;
        // When strtol read no digits, end is the version text itself, which does not start with
        // '.', so minor stays 0.
        long minor = end && *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
        place->second = (major > 1 || (major == 1 && minor >= 20)) &&
                        HasExtension(extensions, "GL_ARB_texture_rectangle") &&
                        HasExtension(extensions, "GL_ARB_shading_language_420pack");
    }
    return place->second;
}

// The GL side of a call. Record mode has none; the GLSL mode needs a current
// context that supports it.
bool GlSideAvailable() {
    // Record mode never touches GL, so it needs no context.
    if (State().mode == Mode::RECORD || ContextSupported()) return true;
    Raise(CG_NOT_AVAILABLE_ERROR);
    return false;
}

bool Glsl() { return State().mode == Mode::GLSL; }

// The length GL gives counts the terminating null. The resize cuts the string at the first null,
// so no trailing '\0' is kept.
String ShaderLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return "";
    String log(static_cast<std::size_t>(length), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

// Column-major 4x4 matrices.
using Matrix4 = std::array<double, 16>;

// An element (row, column) sits at column*4+row. This gives c = a*b: each element is the sum over
// k of a(row,k) times b(k,column).
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 c{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) c[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return c;
}

Matrix4 Transpose(const Matrix4& m) {
    Matrix4 t{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) t[row * 4 + column] = m[column * 4 + row];
    return t;
}

// Gauss-Jordan with partial pivoting; a singular matrix gives zeros.
Matrix4 Inverse(const Matrix4& m) {
    double a[4][8];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            a[row][column] = m[column * 4 + row];
            a[row][column + 4] = row == column ? 1 : 0;
        }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) pivot = row;
        // When no row has a nonzero entry in this column, the matrix is singular and all 16
        // entries of the result are zero.
        if (a[pivot][column] == 0) return Matrix4{};
        // std::swap on the inner arrays exchanges whole rows.
        std::swap(a[pivot], a[column]);
        double scale = 1 / a[column][column];
        for (double& value : a[column]) value *= scale;
        for (int row = 0; row < 4; ++row) {
            if (row == column) continue;
            double factor = a[row][column];
            for (int k = 0; k < 8; ++k) a[row][k] -= factor * a[column][k];
        }
    }
    Matrix4 inverse{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) inverse[column * 4 + row] = a[row][column + 4];
    return inverse;
}

// A matrix query writes 16 floats, already column-major, and they are widened to double.
Matrix4 GlMatrix(GLenum name) {
    float values[16] = {};
    glGetFloatv(name, values);
    Matrix4 m{};
    std::copy(values, values + 16, m.begin());
    return m;
}

// A tracked matrix of the current GL state, column-major, so that M*v in
// GLSL is Cg's mul(M,v).
std::vector<float> StateMatrix(CGGLenum matrix, CGGLenum transform) {
    // Both the modelview and the modelview-projection request start from GL's modelview matrix.
    Matrix4 m = matrix == CG_GL_PROJECTION_MATRIX ? GlMatrix(GL_PROJECTION_MATRIX) : GlMatrix(GL_MODELVIEW_MATRIX);
    // The product P*MV, so MV is applied to a vertex first.
    if (matrix == CG_GL_MODELVIEW_PROJECTION_MATRIX) m = Multiply(GlMatrix(GL_PROJECTION_MATRIX), m);
    // Inverting first and transposing second gives the inverse transpose when both are asked for.
    if (transform == CG_GL_MATRIX_INVERSE || transform == CG_GL_MATRIX_INVERSE_TRANSPOSE) m = Inverse(m);
    if (transform == CG_GL_MATRIX_TRANSPOSE || transform == CG_GL_MATRIX_INVERSE_TRANSPOSE) m = Transpose(m);
    return std::vector<float>(m.begin(), m.end());
}

// The component counts and types GL's arrays take: a position array needs
// two components at least and no byte or unsigned type.
bool TakesPointer(Slot slot, int size, unsigned int type) {
    // For example, size 1 is refused for the position array but accepted elsewhere, and
    // GL_UNSIGNED_BYTE is taken only for generic attributes.
    const bool position = slot == Slot::VERTEX_ARRAY;
    if (size < (position ? 2 : 1) || size > 4) return false;
    switch (type) {
    case GL_SHORT: case GL_INT: case GL_FLOAT: case GL_DOUBLE: case GL_HALF_FLOAT:
        return true;
    case GL_BYTE: case GL_UNSIGNED_BYTE: case GL_UNSIGNED_SHORT: case GL_UNSIGNED_INT:
        return !position && slot != Slot::TEXCOORD_ARRAY;
    default:
        return false;
    }
}

// Byte and short channels (colours, normals) read as -1 to 1 or 0 to 1.
GLboolean Normalised(GLenum type) {
    // GL_INT, GL_FLOAT, GL_DOUBLE and GL_HALF_FLOAT are passed through as values, not normalised.
    return type == GL_BYTE || type == GL_UNSIGNED_BYTE || type == GL_SHORT || type == GL_UNSIGNED_SHORT;
}

// Sets one parameter's value in the linked program in use.
void Upload(const LinkedPair& pair, const Parameter& parameter) {
    // Only uniforms and samplers get entries in Link. Any other parameter, or a location of -1, is
    // skipped.
    auto found = pair.locations.find(parameter.id);
    if (found == pair.locations.end() || found->second < 0) return;
    GLint location = found->second;
    const GlslParameter& glsl = parameter.glsl;
    // A sampler uniform takes the number of its texture unit, not a texture name.
    if (glsl.slot == Slot::SAMPLER) return glUniform1i(location, glsl.index);
    const std::vector<float>& values = parameter.record.values;
    // A parameter never set leaves GL's value as the link left it.
    if (values.empty()) return;
    // The zero padding lets any count up to 16 go through one call. For example, three values sent
    // to a four-component uniform give w = 0.
    float padded[16] = {};
    std::copy_n(values.begin(), std::min<std::size_t>(values.size(), 16), padded);
    switch (glsl.components) {
        case 1: return glUniform1fv(location, 1, padded);
        case 2: return glUniform2fv(location, 1, padded);
        case 3: return glUniform3fv(location, 1, padded);
        case 4: return glUniform4fv(location, 1, padded);
        // Every other component count, 16 among them, is sent as one 4x4 matrix without
        // transposing.
        default: return glUniformMatrix4fv(location, 1, GL_FALSE, padded);
    }
}

template <typename Each>
void EachProgramOf(const PairKey& key, Each each) {
    // Skips the 0 of an unused profile and any id that is no longer a live program.
    for (Id id : {key.first, key.second})
        if (Program* program = id ? Find(State().programs, id) : nullptr) each(*program);
}

// Links the programs of a pair, or finds them linked. A failed link puts the
// linker's log in the listing of the programs' context and gives null.
LinkedPair* Link(const PairKey& key) {
    Runtime& runtime = State();
    // Linked pairs are cached until ReleaseGl removes them.
    auto found = runtime.pairs.find(key);
    if (found != runtime.pairs.end()) return &found->second;
    GLuint program = glCreateProgram();
    String file;
    Id context = 0;
    EachProgramOf(key, [&](Program& member) {
        // Attribute locations must be bound before glLinkProgram, because GL applies them only at
        // link time.
        glAttachShader(program, member.shader);
        // The listing names the first member that has a file.
        if (file.empty()) file = member.file;
        // When both members exist, the later one's context gets the listing.
        context = member.context;
        for (const auto& parameter : member.parameters)
            if (parameter->glsl.slot == Slot::ATTRIBUTE)
                glBindAttribLocation(program, static_cast<GLuint>(parameter->glsl.index), parameter->glsl.glsl_name.c_str());
    });
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        // The link log has no line map, hence the empty list.
        String listing = CgListing(ShaderLog(program, true), {}, file);
        glDeleteProgram(program);
        if (Context* owner = Find(runtime.contexts, context))
            owner->listing = listing.empty() ? ListingLine(file, 0, "the programs do not link") : listing;
        // A failed link is not cached, so the next use tries to link again.
        return nullptr;
    }
    // The pair enters the cache only after a successful link.
    LinkedPair& pair = runtime.pairs[key];
    pair.program = program;
    EachProgramOf(key, [&](Program& member) {
        for (const auto& parameter : member.parameters)
            if (parameter->glsl.slot == Slot::UNIFORM || parameter->glsl.slot == Slot::SAMPLER)
                pair.locations[parameter->id] = glGetUniformLocation(program, parameter->glsl.glsl_name.c_str());
    });
    return &pair;
}

// Makes GL use the pair of programs bound to the enabled profiles, with every
// value they keep; no program when no profile with a bound program is enabled
// or when the pair does not link, which raises.
void UseBoundPrograms() {
    Runtime& runtime = State();
    // For example, with only the vertex profile enabled and program 5 bound to it, the key is {5,
    // 0}.
    PairKey key{runtime.enabled[VERTEX_PROFILE] ? runtime.bound[VERTEX_PROFILE] : 0,
                runtime.enabled[FRAGMENT_PROFILE] ? runtime.bound[FRAGMENT_PROFILE] : 0};
    bool wanted = key != PairKey{0, 0};
    LinkedPair* pair = wanted ? Link(key) : nullptr;
    if (!pair) {
        // GL is told to use no program only when one was in use.
        if (runtime.in_use) glUseProgram(0);
        runtime.in_use.reset();
        if (wanted) Raise(CG_COMPILER_ERROR);
        return;
    }
    glUseProgram(pair->program);
    runtime.in_use = key;
    EachProgramOf(key, [&](Program& member) {
        // Values live with each program, so every one is sent again whenever a pair starts being
        // used.
        for (const auto& parameter : member.parameters) Upload(*pair, *parameter);
    });
}

// Sends a changed value on when its program is in use.
void UploadIfInUse(const Parameter& parameter) {
    // Nothing is sent unless the parameter's program is one of the pair in use.
    Runtime& runtime = State();
    if (!runtime.in_use || (runtime.in_use->first != parameter.program && runtime.in_use->second != parameter.program))
        return;
    // at() finds the pair: in_use is set only after Link put it in the map, and ReleaseGl resets
    // in_use when it erases that pair.
    Upload(runtime.pairs.at(*runtime.in_use), parameter);
}

// Binds on the parameter's own unit, then restores the active unit so the caller's GL state is
// left as it was.
void BindTexture(const Parameter& parameter, GLuint texture) {
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(parameter.glsl.index));
    glBindTexture(parameter.glsl.rectangle ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D, texture);
    glActiveTexture(static_cast<GLenum>(active));
}

// The vertex array of an input; gl_MultiTexCoord0 is client texture unit 0.
template <typename Action>
void OnTexCoordUnit0(Action action) {
    // Saves and restores the client active texture around the action, as BindTexture does for the
    // server side.
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &active);
    glClientActiveTexture(GL_TEXTURE0);
    action();
    glClientActiveTexture(static_cast<GLenum>(active));
}

void SetClientState(const Parameter& parameter, bool enable) {
    const GlslParameter& glsl = parameter.glsl;
    auto client = [&](GLenum array) { enable ? glEnableClientState(array) : glDisableClientState(array); };
    // The fixed-function vertex array is switched with client state, not as a generic attribute.
    if (glsl.slot == Slot::VERTEX_ARRAY) return client(GL_VERTEX_ARRAY);
    if (glsl.slot == Slot::TEXCOORD_ARRAY) return OnTexCoordUnit0([&] { client(GL_TEXTURE_COORD_ARRAY); });
    // A generic attribute uses the index that Link bound with glBindAttribLocation.
    GLuint index = static_cast<GLuint>(glsl.index);
    enable ? glEnableVertexAttribArray(index) : glDisableVertexAttribArray(index);
}

void SetPointer(const Parameter& parameter) {
    const ParameterRecord& r = parameter.record;
    const GlslParameter& glsl = parameter.glsl;
    if (glsl.slot == Slot::VERTEX_ARRAY) return glVertexPointer(r.pointer_size, r.pointer_type, r.pointer_stride, r.pointer);
    if (glsl.slot == Slot::TEXCOORD_ARRAY)
        return OnTexCoordUnit0([&] { glTexCoordPointer(r.pointer_size, r.pointer_type, r.pointer_stride, r.pointer); });
    // The normalise flag comes from the type, so byte and short data reach the shader scaled.
    glVertexAttribPointer(static_cast<GLuint>(glsl.index), r.pointer_size, r.pointer_type, Normalised(r.pointer_type),
                          r.pointer_stride, r.pointer);
}

// Releases a program's GL objects and the pairs it is linked in.
void ReleaseGl(Program& program) {
    Runtime& runtime = State();
    // erase returns the next iterator, which lets the loop remove pairs while it walks them.
    for (auto pair = runtime.pairs.begin(); pair != runtime.pairs.end();) {
        if (pair->first.first != program.id && pair->first.second != program.id) {
            ++pair;
            continue;
        }
        // A pair in use is first taken out of GL, then deleted.
        if (runtime.in_use == pair->first) {
            glUseProgram(0);
            runtime.in_use.reset();
        }
        glDeleteProgram(pair->second.program);
        pair = runtime.pairs.erase(pair);
    }
    // Unbinding the dead id keeps UseBoundPrograms from building a key with it.
    for (Id& bound : runtime.bound)
        if (bound == program.id) bound = 0;
    if (program.shader) glDeleteShader(program.shader);
    program.shader = 0;
}

// ---- Programs.

// Reads a whole program file; on failure gives the reason instead.
bool ReadProgramFile(const char* path, String& source, String& reason) {
    auto failed = [&](const String& why) {
        reason = why;
        return false;
    };
    auto system_text = [] { return String(std::strerror(errno)); };
    // Without O_NONBLOCK a FIFO would hold the open until a writer came; the
    // flag does not change how a regular file reads.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failed("cannot open the program file: " + system_text());
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat status;
    if (fstat(fd, &status) != 0) return failed("cannot read the program file: " + system_text());
    // Directories, devices and FIFOs are refused here, after the open.
    if (!S_ISREG(status.st_mode)) return failed("the program file is not a regular file");
    // Checked before allocating, so an oversized file never causes a large allocation.
    if (status.st_size > MAX_PROGRAM_FILE_SIZE)
        return failed(Format("the program file is larger than %ld bytes", static_cast<long>(MAX_PROGRAM_FILE_SIZE)));
    // Reads exactly the st_size bytes fstat reported; anything a writer adds later is not read.
    source.assign(static_cast<std::size_t>(status.st_size), '\0');
    for (std::size_t done = 0; done < source.size();) {
        ssize_t n = read(fd, source.data() + done, source.size() - done);
        // A read cut short by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed("cannot read the program file: " + system_text());
        // A zero read before the buffer is full means the file shrank.
        if (n == 0) return failed("the program file became shorter while it was read");
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Translates a parsed program to GLSL and compiles it; a failure leaves the
// listing in the context and raises.
bool CompileGlsl(Program& program, const ProgramLayout& layout, Context& context) {
    try {
        // A translation error throws SyntaxException before any GL object exists.
        program.glsl = TranslateProgram(layout, program.profile == CG_PROFILE_VP30 ? Stage::VERTEX : Stage::FRAGMENT);
    } catch (const SyntaxException& e) {
        context.listing = ListingLine(program.file, e.Line(), e.Message());
        // The comma operator raises first, then gives false.
        return Raise(CG_COMPILER_ERROR), false;
    }
    GLuint shader = glCreateShader(program.profile == CG_PROFILE_VP30 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = program.glsl.text.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // The log is kept in the listing even when the compile succeeds, so warnings stay readable.
    String listing = CgListing(ShaderLog(shader, false), program.glsl.lines, program.file);
    if (!listing.empty()) context.listing = listing;
    if (!compiled) {
        glDeleteShader(shader);
        // A failed compile still leaves a listing when the compiler wrote no log.
        if (listing.empty()) context.listing = ListingLine(program.file, 0, "the GLSL compiler failed without a log");
        return Raise(CG_COMPILER_ERROR), false;
    }
    // The shader is kept only after it compiled.
    program.shader = shader;
    return true;
}

// Checks run in a fixed order: context, type, text, profile, forced failure, reading, parsing,
// then GL. A failure at any step creates no program.
CGprogram CreateProgram(CGcontext context_handle, CGenum type, const char* text, CGprofile profile, const char* entry,
                        bool from_file) {
    Runtime& runtime = State();
    Context* context = FindContext(context_handle);
    // With a bad context there is no listing to reset.
    if (!context) return Raise(CG_INVALID_CONTEXT_HANDLE_ERROR), nullptr;
    // Whatever fails now, an earlier compile's listing is not this one's.
    context->listing.reset();
    if (type != CG_SOURCE) return Raise(CG_INVALID_ENUMERANT_ERROR), nullptr;
    if (!text) return Raise(CG_INVALID_POINTER_ERROR), nullptr;
    if (!IsProfile(profile)) return Raise(CG_INVALID_PROFILE_ERROR), nullptr;
    // The forced failure is used up by this call, so the next compile is normal.
    if (runtime.forced_listing) {
        context->listing = *runtime.forced_listing;
        runtime.forced_listing.reset();
        return Raise(CG_COMPILER_ERROR), nullptr;
    }
    String source, file;
    if (from_file) {
        file = text;
        String reason;
        if (!ReadProgramFile(text, source, reason)) {
            context->listing = ListingLine(file, 0, reason);
            return Raise(CG_FILE_READ_ERROR), nullptr;
        }
    } else {
        source = text;
    }
    ProgramLayout layout;
    try {
        // A null entry means "main".
        layout = ParseProgram(source, entry ? entry : "main");
    } catch (const SyntaxException& e) {
        context->listing = ListingLine(file, e.Line(), e.Message());
        return Raise(CG_COMPILER_ERROR), nullptr;
    }
    // Reading and parse errors are reported even without GL. In the GLSL mode, a missing or
    // unsupported context raises CG_NOT_AVAILABLE_ERROR here.
    if (!GlSideAvailable()) return nullptr;

    auto program = std::make_unique<Program>();
    // The id is taken before compiling, so a failed compile leaves an id that nothing will ever
    // use.
    program->id = ++runtime.last_id;
    program->context = context->id;
    program->profile = profile;
    program->source = std::move(source);
    program->file = file;
    // On failure the unique_ptr frees the program; nothing has been registered yet.
    if (Glsl() && !CompileGlsl(*program, layout, *context)) return nullptr;
    for (std::size_t i = 0; i < layout.parameters.size(); ++i) {
        const ProgramParameter& declared = layout.parameters[i];
        auto parameter = std::make_unique<Parameter>();
        // Matched by position: the i-th GLSL parameter belongs to the i-th layout parameter.
        if (Glsl()) parameter->glsl = program->glsl.parameters[i];
        parameter->id = ++runtime.last_id;
        parameter->program = program->id;
        parameter->record.name = declared.name;
        parameter->record.type = declared.declaration.type;
        parameter->record.semantic = declared.declaration.semantic;
        parameter->record.uniform = declared.uniform;
        program->by_name[declared.name] = parameter.get();
        runtime.parameters[parameter->id] = parameter.get();
        program->parameters.push_back(std::move(parameter));
    }
    // The program is registered only after every parameter exists, so a failure never leaves a
    // partial entry.
    Id id = program->id;
    context->programs.push_back(id);
    runtime.programs[id] = std::move(program);
    return HandleOf<CGprogram>(id);
}

// An unknown id is ignored; cgDestroyProgram raises before calling this.
void DestroyProgram(Id id) {
    Runtime& runtime = State();
    auto found = runtime.programs.find(id);
    if (found == runtime.programs.end()) return;
    // GL objects and linked pairs go first, while the Program is still there.
    ReleaseGl(*found->second);
    // After this, the parameters' handles no longer resolve in the registry.
    for (const auto& parameter : found->second->parameters) runtime.parameters.erase(parameter->id);
    if (Context* context = Find(runtime.contexts, found->second->context)) std::erase(context->programs, id);
    runtime.programs.erase(found);
}

// ---- Parameters.

// What a call does with a parameter; in the GLSL mode only parameters of the
// matching kind take it.
enum class Use { VALUES, STATE_MATRIX, TEXTURE, VERTEX_ARRAY };

// Only consulted in the GLSL mode; record mode takes every call on every parameter.
bool Takes(const GlslParameter& parameter, Use use) {
    switch (use) {
        case Use::VALUES: return parameter.slot == Slot::UNIFORM;
        // A state matrix needs a 4x4 uniform, i.e. 16 components.
        case Use::STATE_MATRIX: return parameter.slot == Slot::UNIFORM && parameter.components == 16;
        case Use::TEXTURE: return parameter.slot == Slot::SAMPLER;
        case Use::VERTEX_ARRAY:
            return parameter.slot == Slot::ATTRIBUTE || parameter.slot == Slot::VERTEX_ARRAY ||
                   parameter.slot == Slot::TEXCOORD_ARRAY;
    }
    return false;
}

// Checks the handle, the mode and the parameter's kind, then lets change
// update the record. Gives the parameter when GL is to follow (GLSL mode).
template <typename Change>
Parameter* Update(CGparameter handle, Use use, Change change) {
    // Checks the handle, then GL availability, then the parameter's kind. The record is changed
    // only when all three pass.
    Parameter* parameter = FindParameter(handle);
    if (!parameter) return Raise(CG_INVALID_PARAM_HANDLE_ERROR), nullptr;
    if (!GlSideAvailable()) return nullptr;
    if (Glsl() && !Takes(parameter->glsl, use)) return Raise(CG_INVALID_PARAMETER_ERROR), nullptr;
    change(parameter->record);
    // Record mode gives null even on success, so callers do no GL work.
    return Glsl() ? parameter : nullptr;
}

void SetValues(CGparameter handle, const float* values, int count) {
    // The handle is checked before the pointer, so a bad handle with a null array reports the
    // handle error.
    if (!FindParameter(handle)) return Raise(CG_INVALID_PARAM_HANDLE_ERROR);
    if (!values) return Raise(CG_INVALID_POINTER_ERROR);
    // Stores count values as given; Upload later sends at most 16 of them.
    if (Parameter* parameter =
            Update(handle, Use::VALUES, [&](ParameterRecord& record) { record.values.assign(values, values + count); }))
        UploadIfInUse(*parameter);
}

// The scalar setters log their values one by one, the vector ones as a list.
void SetScalars(const char* function, CGparameter handle, std::initializer_list<float> values) {
    std::vector<String> arguments{Text(handle)};
    for (float value : values) arguments.push_back(Text(value));
    Log(function, std::move(arguments));
    // The initializer_list's storage lives until this full expression ends, so SetValues reads
    // valid floats.
    SetValues(handle, std::data(values), static_cast<int>(values.size()));
}

void SetVector(const char* function, CGparameter handle, const float* values, int count) {
    Log(function, {Text(handle), Text(values, count)});
    SetValues(handle, values, count);
}

// Enabling binds the texture stored in the record, which is 0 when none was set. Disabling binds 0
// on the unit.
void SetTextureEnabled(const char* function, CGparameter handle, bool enable) {
    Log(function, {Text(handle)});
    if (Parameter* parameter =
            Update(handle, Use::TEXTURE, [&](ParameterRecord& record) { record.texture_enabled = enable; }))
        BindTexture(*parameter, enable ? parameter->record.texture : 0);
}

void SetClientStateEnabled(const char* function, CGparameter handle, bool enable) {
    Log(function, {Text(handle)});
    if (Parameter* parameter =
            Update(handle, Use::VERTEX_ARRAY, [&](ParameterRecord& record) { record.client_state_enabled = enable; }))
        SetClientState(*parameter, enable);
}

// Record mode only logs and checks the profile.
void EnableProfile(const char* function, CGprofile profile, bool enable) {
    Log(function, {Text(profile)});
    if (!IsProfile(profile)) return Raise(CG_INVALID_PROFILE_ERROR);
    if (!GlSideAvailable() || !Glsl()) return;
    State().enabled[profile == CG_PROFILE_VP30 ? VERTEX_PROFILE : FRAGMENT_PROFILE] = enable;
    // Recomputes the pair from the new enable state and makes GL use it.
    UseBoundPrograms();
}

}  // namespace

// ---- The test interface.

void SetMode(Mode mode) { State().mode = mode; }
Mode CurrentMode() { return State().mode; }

// For example, "cgGLSetParameter1f(program:3/x, 1)".
String Call::Text() const {
    String text = function + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) text += (i ? ", " : "") + arguments[i];
    return text + ")";
}

// A copy, so later calls do not change what the caller holds.
std::vector<Call> Journal() { return {State().journal.begin(), State().journal.end()}; }

// Keeps the journal's order and includes only calls that have not been dropped.
std::vector<Call> Calls(const String& function) {
    std::vector<Call> calls;
    for (const Call& call : State().journal)
        if (call.function == function) calls.push_back(call);
    return calls;
}

// Counts every call since the last ResetJournal, including calls no longer in the journal.
long CallCount() { return State().calls; }

// Clearing both makes numbering restart at 1.
void ResetJournal() {
    State().journal.clear();
    State().calls = 0;
}

String HandleText(CGcontext context) {
    // Shows the id whether or not the context is still live.
    return context ? "context:" + String(static_cast<unsigned long>(IdOf(context))) : String("null");
}
String HandleText(CGprogram program) {
    return program ? "program:" + String(static_cast<unsigned long>(IdOf(program))) : String("null");
}
String HandleText(CGparameter handle) {
    if (!handle) return "null";
    // A live parameter shows as "program:N/name". Log evaluates this before the call's work, so a
    // call that destroys the program still logs the name.
    if (const Parameter* parameter = FindParameter(handle))
        return HandleText(HandleOf<CGprogram>(parameter->program)) + "/" + parameter->record.name;
    // A dead or unknown handle shows only its number.
    return "parameter:" + String(static_cast<unsigned long>(IdOf(handle)));
}

ParameterRecord Record(CGparameter handle) {
    const Parameter* parameter = FindParameter(handle);
    // An unknown handle goes to Error instead of giving a record.
    if (!parameter) Error("Unknown Cg parameter handle: %s", HandleText(handle).c_str());
    return parameter->record;
}

std::vector<String> ParameterNames(CGprogram handle) {
    const Program* program = FindProgram(handle);
    if (!program) Error("Unknown Cg program handle: %s", HandleText(handle).c_str());
    std::vector<String> names;
    // Names come in parameter order, with input members at the input's place.
    for (const auto& parameter : program->parameters) names.push_back(parameter->record.name);
    return names;
}

// Only the next CreateProgram that passes its argument checks fails, with this listing.
void FailNextCompile(const String& listing) { State().forced_listing = listing; }

}  // namespace Nelo::CgStandIn

using namespace Nelo::CgStandIn;
using Nelo::String;

// ---- The runtime's calls.

CGcontext cgCreateContext(void) {
    // Every entry point logs before it checks anything, so failing calls are in the journal too.
    Log("cgCreateContext", {});
    Runtime& runtime = State();
    auto context = std::make_unique<Context>();
    // Contexts draw from the same counter as programs and parameters.
    context->id = ++runtime.last_id;
    Id id = context->id;
    runtime.contexts[id] = std::move(context);
    return HandleOf<CGcontext>(id);
}

void cgDestroyContext(CGcontext handle) {
    Log("cgDestroyContext", {Text(handle)});
    Context* context = FindContext(handle);
    if (!context) return Raise(CG_INVALID_CONTEXT_HANDLE_ERROR);
    // Destroying a context destroys the programs still in it.
    Id id = context->id;
    // Iterates over a copy, because DestroyProgram removes each id from context->programs.
    for (Id program : std::vector<Id>(context->programs)) DestroyProgram(program);
    State().contexts.erase(id);
}

CGerror cgGetError(void) {
    Log("cgGetError", {});
    // Reading the error clears it.
    CGerror error = State().pending;
    State().pending = CG_NO_ERROR;
    return error;
}

const char* cgGetErrorString(CGerror error) {
    Log("cgGetErrorString", {Text(error)});
    const ErrorText* entry = FindError(error);
    // Codes outside the table get a fixed text rather than null.
    return entry ? entry->text : "Unknown error.";
}

void cgSetErrorCallback(CGerrorCallbackFunc callback) {
    Log("cgSetErrorCallback", {callback ? String("callback") : String("null")});
    // A null callback turns callbacks off.
    State().callback = callback;
}

const char* cgGetLastListing(CGcontext handle) {
    Log("cgGetLastListing", {Text(handle)});
    Context* context = FindContext(handle);
    if (!context) return Raise(CG_INVALID_CONTEXT_HANDLE_ERROR), nullptr;
    // The pointer stays valid until this context's listing changes or the context is destroyed. It
    // is null when no listing was left.
    return context->listing ? context->listing->c_str() : nullptr;
}

CGprogram cgCreateProgram(CGcontext context, CGenum type, const char* program, CGprofile profile, const char* entry,
                          const char** arguments) {
    Log("cgCreateProgram", {Text(context), Text(type), Text(program), Text(profile), Text(entry), Text(arguments)});
    return CreateProgram(context, type, program, profile, entry, false);
}

CGprogram cgCreateProgramFromFile(CGcontext context, CGenum type, const char* file, CGprofile profile,
                                  const char* entry, const char** arguments) {
    Log("cgCreateProgramFromFile",
        {Text(context), Text(type), Text(file), Text(profile), Text(entry), Text(arguments)});
    return CreateProgram(context, type, file, profile, entry, true);
}

void cgDestroyProgram(CGprogram handle) {
    Log("cgDestroyProgram", {Text(handle)});
    // The handle is checked here so that an unknown handle raises; DestroyProgram alone would
    // ignore it.
    if (!FindProgram(handle)) return Raise(CG_INVALID_PROGRAM_HANDLE_ERROR);
    DestroyProgram(IdOf(handle));
}

CGbool cgIsProgram(CGprogram handle) {
    Log("cgIsProgram", {Text(handle)});
    return FindProgram(handle) ? CG_TRUE : CG_FALSE;
}

const char* cgGetProgramString(CGprogram handle, CGenum name) {
    Log("cgGetProgramString", {Text(handle), Text(name)});
    const Program* program = FindProgram(handle);
    // Failures give an empty string, not null.
    if (!program) return Raise(CG_INVALID_PROGRAM_HANDLE_ERROR), "";
    if (name != CG_COMPILED_PROGRAM) return Raise(CG_INVALID_ENUMERANT_ERROR), "";
    if (!GlSideAvailable()) return "";
    // Record mode compiles nothing: the compiled program is the source.
    return Glsl() ? program->glsl.text.c_str() : program->source.c_str();
}

CGparameter cgGetNamedParameter(CGprogram handle, const char* name) {
    Log("cgGetNamedParameter", {Text(handle), Text(name)});
    const Program* program = FindProgram(handle);
    if (!program) return Raise(CG_INVALID_PROGRAM_HANDLE_ERROR), nullptr;
    if (!name) return Raise(CG_INVALID_POINTER_ERROR), nullptr;
    // An unknown name gives null without raising.
    auto found = program->by_name.find(name);
    return found == program->by_name.end() ? nullptr : HandleOf<CGparameter>(found->second->id);
}

CGbool cgGLIsProfileSupported(CGprofile profile) {
    Log("cgGLIsProfileSupported", {Text(profile)});
    // An unknown profile gives false without raising.
    if (!IsProfile(profile)) return CG_FALSE;
    if (State().mode == Mode::RECORD) return CG_TRUE;
    // Asking needs a context; one without the features answers false.
    if (!glXGetCurrentContext()) return Raise(CG_NOT_AVAILABLE_ERROR), CG_FALSE;
    return ContextSupported() ? CG_TRUE : CG_FALSE;
}

void cgGLEnableProfile(CGprofile profile) { EnableProfile("cgGLEnableProfile", profile, true); }
void cgGLDisableProfile(CGprofile profile) { EnableProfile("cgGLDisableProfile", profile, false); }

// Compiling happens at creation, so loading only checks the handle and that GL is available.
void cgGLLoadProgram(CGprogram handle) {
    Log("cgGLLoadProgram", {Text(handle)});
    if (!FindProgram(handle)) return Raise(CG_INVALID_PROGRAM_HANDLE_ERROR);
    GlSideAvailable();
}

void cgGLBindProgram(CGprogram handle) {
    Log("cgGLBindProgram", {Text(handle)});
    const Program* program = FindProgram(handle);
    if (!program) return Raise(CG_INVALID_PROGRAM_HANDLE_ERROR);
    if (!GlSideAvailable() || !Glsl()) return;
    // Binding replaces the profile's previous program. UseBoundPrograms switches GL only if that
    // profile is enabled.
    State().bound[program->profile == CG_PROFILE_VP30 ? VERTEX_PROFILE : FRAGMENT_PROFILE] = program->id;
    UseBoundPrograms();
}

// Checks the handle, then the two enumerants, then everything Update checks. For example, passing
// a transform as the matrix raises CG_INVALID_ENUMERANT_ERROR.
void cgGLSetStateMatrixParameter(CGparameter handle, CGGLenum matrix, CGGLenum transform) {
    Log("cgGLSetStateMatrixParameter", {Text(handle), Text(matrix), Text(transform)});
    if (!FindParameter(handle)) return Raise(CG_INVALID_PARAM_HANDLE_ERROR);
    if (!IsMatrix(matrix) || !IsTransform(transform)) return Raise(CG_INVALID_ENUMERANT_ERROR);
    // The GLSL mode reads the matrix now: a later change of GL's matrices
    // acts at the next call.
    if (Parameter* parameter = Update(handle, Use::STATE_MATRIX, [&](ParameterRecord& record) {
            record.state_matrix_set = true;
            record.state_matrix = matrix;
            record.state_transform = transform;
            // Record mode stores only which matrix and transform were asked for, with no values.
            if (Glsl()) record.values = StateMatrix(matrix, transform);
        }))
        UploadIfInUse(*parameter);
}

// Each scalar setter passes its arguments as a list of 1 to 4 values.
void cgGLSetParameter1f(CGparameter p, float x) { SetScalars("cgGLSetParameter1f", p, {x}); }
void cgGLSetParameter2f(CGparameter p, float x, float y) { SetScalars("cgGLSetParameter2f", p, {x, y}); }
void cgGLSetParameter3f(CGparameter p, float x, float y, float z) { SetScalars("cgGLSetParameter3f", p, {x, y, z}); }
void cgGLSetParameter4f(CGparameter p, float x, float y, float z, float w) {
    SetScalars("cgGLSetParameter4f", p, {x, y, z, w});
}
// The vector setters read a fixed count from v: 1, 2, 3 or 4.
void cgGLSetParameter1fv(CGparameter p, const float* v) { SetVector("cgGLSetParameter1fv", p, v, 1); }
void cgGLSetParameter2fv(CGparameter p, const float* v) { SetVector("cgGLSetParameter2fv", p, v, 2); }
void cgGLSetParameter3fv(CGparameter p, const float* v) { SetVector("cgGLSetParameter3fv", p, v, 3); }
void cgGLSetParameter4fv(CGparameter p, const float* v) { SetVector("cgGLSetParameter4fv", p, v, 4); }
// 16 values in column-major order, stored and sent without transposing.
void cgGLSetMatrixParameterfc(CGparameter p, const float* m) { SetVector("cgGLSetMatrixParameterfc", p, m, 16); }

void cgGLSetTextureParameter(CGparameter handle, unsigned int texture) {
    Log("cgGLSetTextureParameter", {Text(handle), String(static_cast<unsigned long>(texture))});
    if (Parameter* parameter = Update(handle, Use::TEXTURE, [&](ParameterRecord& record) {
            record.texture_set = true;
            record.texture = texture;
        });
        parameter && parameter->record.texture_enabled)
        BindTexture(*parameter, texture);
}

void cgGLEnableTextureParameter(CGparameter p) { SetTextureEnabled("cgGLEnableTextureParameter", p, true); }
void cgGLDisableTextureParameter(CGparameter p) { SetTextureEnabled("cgGLDisableTextureParameter", p, false); }

void cgGLSetParameterPointer(CGparameter handle, int size, unsigned int type, int stride, const void* pointer) {
    Log("cgGLSetParameterPointer",
        {Text(handle), String(size), Nelo::Format("0x%04x", type), String(stride), PointerText(pointer)});
    // Refused here rather than left to GL, whose error a later, unrelated
    // check would report.
    const Parameter* found = FindParameter(handle);
    if (!found) return Raise(CG_INVALID_PARAM_HANDLE_ERROR);
    // The size and type are refused before Update, so a refused format leaves the record
    // unchanged.
    if (!TakesPointer(found->glsl.slot, size, type)) return Raise(CG_INVALID_VALUE_TYPE_ERROR);
    if (Parameter* parameter = Update(handle, Use::VERTEX_ARRAY, [&](ParameterRecord& record) {
            record.pointer_set = true;
            record.pointer_size = size;
            record.pointer_type = type;
            record.pointer_stride = stride;
            record.pointer = pointer;
        }))
        SetPointer(*parameter);
}

// Switches the parameter's array on or off in GL, through the record and Update.
void cgGLEnableClientState(CGparameter p) { SetClientStateEnabled("cgGLEnableClientState", p, true); }
void cgGLDisableClientState(CGparameter p) { SetClientStateEnabled("cgGLDisableClientState", p, false); }
