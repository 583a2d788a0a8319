// The Cg runtime stand-in: handles, errors, the journal and the record mode.
// Everything runs on the thread that owns the GL context; nothing locks.

#include <Cg/cg.h>
#include <Cg/cgGL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>

#include "core/errors.h"
#include "platform/cg/cg_layout.h"
#include "platform/cg/cg_testing.h"

namespace Nelo::CgStandIn {
namespace {

// Program files are a few kilobytes; refuse anything that is plainly not one.
constexpr off_t MAX_PROGRAM_FILE_SIZE = 16 << 20;

using Id = std::uintptr_t;

struct Parameter {
    Id id = 0;
    Id program = 0;
    ParameterRecord record;
};

struct Program {
    Id id = 0;
    Id context = 0;
    CGprofile profile = CG_PROFILE_VP30;
    String source;
    std::vector<std::unique_ptr<Parameter>> parameters;
    std::map<String, Parameter*> by_name;
};

struct Context {
    Id id = 0;
    std::optional<String> listing;
    std::vector<Id> programs;
};

struct Runtime {
    Mode mode = Mode::GLSL;
    CGerror pending = CG_NO_ERROR;
    CGerrorCallbackFunc callback = nullptr;
    bool in_callback = false;
    // One count for every kind of handle, never reused, so that a handle of
    // one kind or a dead one is never taken for a live one.
    Id last_id = 0;
    std::map<Id, std::unique_ptr<Context>> contexts;
    std::map<Id, std::unique_ptr<Program>> programs;
    std::map<Id, Parameter*> parameters;
    std::deque<Call> journal;
    long calls = 0;
    std::optional<String> forced_listing;
};

// Never destroyed: contexts that static holders release at exit still find it.
Runtime& State() {
    static Runtime* runtime = new Runtime;
    return *runtime;
}

struct ErrorText {
    CGerror error;
    const char* name;
    const char* text;
};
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
    {CG_NOT_AVAILABLE_ERROR, "CG_NOT_AVAILABLE_ERROR", "The GLSL mode of the Cg runtime is not available."},
};

const ErrorText* FindError(CGerror error) {
    for (const ErrorText& entry : ERRORS)
        if (entry.error == error) return &entry;
    return nullptr;
}

const char* const GL_ENUM_NAMES[] = {
    "CG_GL_MATRIX_IDENTITY",
    "CG_GL_MATRIX_TRANSPOSE",
    "CG_GL_MATRIX_INVERSE",
    "CG_GL_MATRIX_INVERSE_TRANSPOSE",
    "CG_GL_MODELVIEW_MATRIX",
    "CG_GL_PROJECTION_MATRIX",
    "CG_GL_MODELVIEW_PROJECTION_MATRIX",
};

bool IsProfile(CGprofile profile) { return profile == CG_PROFILE_VP30 || profile == CG_PROFILE_FP30; }
bool IsTransform(CGGLenum value) { return value >= CG_GL_MATRIX_IDENTITY && value <= CG_GL_MATRIX_INVERSE_TRANSPOSE; }
bool IsMatrix(CGGLenum value) { return value >= CG_GL_MODELVIEW_MATRIX && value <= CG_GL_MODELVIEW_PROJECTION_MATRIX; }

// Handles are the ids themselves.
template <typename Handle>
Handle HandleOf(Id id) {
    return reinterpret_cast<Handle>(id);
}
template <typename Handle>
Id IdOf(Handle handle) {
    return reinterpret_cast<Id>(handle);
}

template <typename T>
T* Find(const std::map<Id, std::unique_ptr<T>>& registry, Id id) {
    auto found = registry.find(id);
    return found == registry.end() ? nullptr : found->second.get();
}
Context* FindContext(CGcontext handle) { return Find(State().contexts, IdOf(handle)); }
Program* FindProgram(CGprogram handle) { return Find(State().programs, IdOf(handle)); }
Parameter* FindParameter(CGparameter handle) {
    auto found = State().parameters.find(IdOf(handle));
    return found == State().parameters.end() ? nullptr : found->second;
}

// ---- The journal's texts.

String Text(CGcontext handle) { return HandleText(handle); }
String Text(CGprogram handle) { return HandleText(handle); }
String Text(CGparameter handle) { return HandleText(handle); }
String Text(float value) { return Format("%.9g", static_cast<double>(value)); }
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
    if (IsTransform(value) || IsMatrix(value)) return GL_ENUM_NAMES[value];
    return String(static_cast<int>(value));
}
String Text(CGerror error) {
    const ErrorText* entry = FindError(error);
    return entry ? String(entry->name) : String(static_cast<int>(error));
}
String Text(const float* values, int count) {
    if (!values) return "null";
    String text = "{";
    for (int i = 0; i < count; ++i) text += (i ? ", " : "") + Text(values[i]);
    return text + "}";
}
String Text(const char** list) {
    if (!list) return "null";
    String text = "{";
    for (const char** item = list; *item; ++item) text += (item == list ? "" : ", ") + Text(*item);
    return text + "}";
}
String PointerText(const void* pointer) { return pointer ? Format("%p", pointer) : String("null"); }

void Log(const char* function, std::vector<String> arguments) {
    Runtime& runtime = State();
    ++runtime.calls;
    runtime.journal.push_back(Call{runtime.calls, function, std::move(arguments)});
    if (runtime.journal.size() > JOURNAL_LIMIT) runtime.journal.pop_front();
}

// ---- Errors.

class CallbackScope {
public:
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
    Runtime& runtime = State();
    runtime.pending = error;
    if (!runtime.callback || runtime.in_callback) return;
    CallbackScope scope;
    runtime.callback();
}

// The GL side of a call. Record mode has none. The GLSL mode drives GL from
// each of these places and is not built yet, so it reports itself unavailable.
bool GlSideAvailable() {
    if (State().mode == Mode::RECORD) return true;
    Raise(CG_NOT_AVAILABLE_ERROR);
    return false;
}

// ---- Programs.

String ListingLine(const String& file, int line, const String& text) {
    return Format("%s(%d) : error C0000: ", file.c_str(), line) + text;
}

// Reads a whole program file; on failure gives the reason instead.
bool ReadProgramFile(const char* path, String& source, String& reason) {
    auto failed = [&](const String& why) {
        reason = why;
        return false;
    };
    auto system_text = [] { return String(std::strerror(errno)); };
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed("cannot open the program file: " + system_text());
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat status;
    if (fstat(fd, &status) != 0) return failed("cannot read the program file: " + system_text());
    if (!S_ISREG(status.st_mode)) return failed("the program file is not a regular file");
    if (status.st_size > MAX_PROGRAM_FILE_SIZE)
        return failed(Format("the program file is larger than %ld bytes", static_cast<long>(MAX_PROGRAM_FILE_SIZE)));
    source.assign(static_cast<std::size_t>(status.st_size), '\0');
    for (std::size_t done = 0; done < source.size();) {
        ssize_t n = read(fd, source.data() + done, source.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed("cannot read the program file: " + system_text());
        if (n == 0) return failed("the program file became shorter while it was read");
        done += static_cast<std::size_t>(n);
    }
    return true;
}

CGprogram CreateProgram(CGcontext context_handle, CGenum type, const char* text, CGprofile profile, const char* entry,
                        bool from_file) {
    Runtime& runtime = State();
    Context* context = FindContext(context_handle);
    if (!context) return Raise(CG_INVALID_CONTEXT_HANDLE_ERROR), nullptr;
    // Whatever fails now, an earlier compile's listing is not this one's.
    context->listing.reset();
    if (type != CG_SOURCE) return Raise(CG_INVALID_ENUMERANT_ERROR), nullptr;
    if (!text) return Raise(CG_INVALID_POINTER_ERROR), nullptr;
    if (!IsProfile(profile)) return Raise(CG_INVALID_PROFILE_ERROR), nullptr;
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
        layout = ParseProgram(source, entry ? entry : "main");
    } catch (const SyntaxException& e) {
        context->listing = ListingLine(file, e.Line(), e.Message());
        return Raise(CG_COMPILER_ERROR), nullptr;
    }
    if (!GlSideAvailable()) return nullptr;

    auto program = std::make_unique<Program>();
    program->id = ++runtime.last_id;
    program->context = context->id;
    program->profile = profile;
    program->source = std::move(source);
    for (const ProgramParameter& declared : layout.parameters) {
        auto parameter = std::make_unique<Parameter>();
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
    Id id = program->id;
    context->programs.push_back(id);
    runtime.programs[id] = std::move(program);
    return HandleOf<CGprogram>(id);
}

void DestroyProgram(Id id) {
    Runtime& runtime = State();
    auto found = runtime.programs.find(id);
    if (found == runtime.programs.end()) return;
    for (const auto& parameter : found->second->parameters) runtime.parameters.erase(parameter->id);
    if (Context* context = Find(runtime.contexts, found->second->context)) std::erase(context->programs, id);
    runtime.programs.erase(found);
}

// ---- Parameters.

// Checks the handle and the mode, then lets change update the record.
template <typename Change>
void Update(CGparameter handle, Change change) {
    Parameter* parameter = FindParameter(handle);
    if (!parameter) return Raise(CG_INVALID_PARAM_HANDLE_ERROR);
    if (!GlSideAvailable()) return;
    change(parameter->record);
}

void SetValues(CGparameter handle, const float* values, int count) {
    if (!FindParameter(handle)) return Raise(CG_INVALID_PARAM_HANDLE_ERROR);
    if (!values) return Raise(CG_INVALID_POINTER_ERROR);
    Update(handle, [&](ParameterRecord& record) { record.values.assign(values, values + count); });
}

// The scalar setters log their values one by one, the vector ones as a list.
void SetScalars(const char* function, CGparameter handle, std::initializer_list<float> values) {
    std::vector<String> arguments{Text(handle)};
    for (float value : values) arguments.push_back(Text(value));
    Log(function, std::move(arguments));
    SetValues(handle, std::data(values), static_cast<int>(values.size()));
}

void SetVector(const char* function, CGparameter handle, const float* values, int count) {
    Log(function, {Text(handle), Text(values, count)});
    SetValues(handle, values, count);
}

void SetFlag(const char* function, CGparameter handle, bool ParameterRecord::*flag, bool value) {
    Log(function, {Text(handle)});
    Update(handle, [&](ParameterRecord& record) { record.*flag = value; });
}

void EnableProfile(const char* function, CGprofile profile) {
    Log(function, {Text(profile)});
    if (!IsProfile(profile)) return Raise(CG_INVALID_PROFILE_ERROR);
    GlSideAvailable();
}

}  // namespace

// ---- The test interface.

void SetMode(Mode mode) { State().mode = mode; }
Mode CurrentMode() { return State().mode; }

String Call::Text() const {
    String text = function + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) text += (i ? ", " : "") + arguments[i];
    return text + ")";
}

std::vector<Call> Journal() { return {State().journal.begin(), State().journal.end()}; }

std::vector<Call> Calls(const String& function) {
    std::vector<Call> calls;
    for (const Call& call : State().journal)
        if (call.function == function) calls.push_back(call);
    return calls;
}

long CallCount() { return State().calls; }

void ResetJournal() {
    State().journal.clear();
    State().calls = 0;
}

String HandleText(CGcontext context) {
    return context ? "context:" + String(static_cast<unsigned long>(IdOf(context))) : String("null");
}
String HandleText(CGprogram program) {
    return program ? "program:" + String(static_cast<unsigned long>(IdOf(program))) : String("null");
}
String HandleText(CGparameter handle) {
    if (!handle) return "null";
    if (const Parameter* parameter = FindParameter(handle))
        return HandleText(HandleOf<CGprogram>(parameter->program)) + "/" + parameter->record.name;
    return "parameter:" + String(static_cast<unsigned long>(IdOf(handle)));
}

ParameterRecord Record(CGparameter handle) {
    const Parameter* parameter = FindParameter(handle);
    if (!parameter) Error("Unknown Cg parameter handle: %s", HandleText(handle).c_str());
    return parameter->record;
}

std::vector<String> ParameterNames(CGprogram handle) {
    const Program* program = FindProgram(handle);
    if (!program) Error("Unknown Cg program handle: %s", HandleText(handle).c_str());
    std::vector<String> names;
    for (const auto& parameter : program->parameters) names.push_back(parameter->record.name);
    return names;
}

void FailNextCompile(const String& listing) { State().forced_listing = listing; }

}  // namespace Nelo::CgStandIn

using namespace Nelo::CgStandIn;
using Nelo::String;

// ---- The runtime's calls.

CGcontext cgCreateContext(void) {
    Log("cgCreateContext", {});
    Runtime& runtime = State();
    auto context = std::make_unique<Context>();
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
    for (Id program : std::vector<Id>(context->programs)) DestroyProgram(program);
    State().contexts.erase(id);
}

CGerror cgGetError(void) {
    Log("cgGetError", {});
    CGerror error = State().pending;
    State().pending = CG_NO_ERROR;
    return error;
}

const char* cgGetErrorString(CGerror error) {
    Log("cgGetErrorString", {Text(error)});
    const ErrorText* entry = FindError(error);
    return entry ? entry->text : "Unknown error.";
}

void cgSetErrorCallback(CGerrorCallbackFunc callback) {
    Log("cgSetErrorCallback", {callback ? String("callback") : String("null")});
    State().callback = callback;
}

const char* cgGetLastListing(CGcontext handle) {
    Log("cgGetLastListing", {Text(handle)});
    Context* context = FindContext(handle);
    if (!context) return Raise(CG_INVALID_CONTEXT_HANDLE_ERROR), nullptr;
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
    if (!program) return Raise(CG_INVALID_PROGRAM_HANDLE_ERROR), "";
    if (name != CG_COMPILED_PROGRAM) return Raise(CG_INVALID_ENUMERANT_ERROR), "";
    if (!GlSideAvailable()) return "";
    // Record mode compiles nothing: the compiled program is the source.
    return program->source.c_str();
}

CGparameter cgGetNamedParameter(CGprogram handle, const char* name) {
    Log("cgGetNamedParameter", {Text(handle), Text(name)});
    const Program* program = FindProgram(handle);
    if (!program) return Raise(CG_INVALID_PROGRAM_HANDLE_ERROR), nullptr;
    if (!name) return Raise(CG_INVALID_POINTER_ERROR), nullptr;
    auto found = program->by_name.find(name);
    return found == program->by_name.end() ? nullptr : HandleOf<CGparameter>(found->second->id);
}

CGbool cgGLIsProfileSupported(CGprofile profile) {
    Log("cgGLIsProfileSupported", {Text(profile)});
    if (!GlSideAvailable()) return CG_FALSE;
    return IsProfile(profile) ? CG_TRUE : CG_FALSE;
}

void cgGLEnableProfile(CGprofile profile) { EnableProfile("cgGLEnableProfile", profile); }
void cgGLDisableProfile(CGprofile profile) { EnableProfile("cgGLDisableProfile", profile); }

void cgGLLoadProgram(CGprogram handle) {
    Log("cgGLLoadProgram", {Text(handle)});
    if (!FindProgram(handle)) return Raise(CG_INVALID_PROGRAM_HANDLE_ERROR);
    GlSideAvailable();
}

void cgGLBindProgram(CGprogram handle) {
    Log("cgGLBindProgram", {Text(handle)});
    if (!FindProgram(handle)) return Raise(CG_INVALID_PROGRAM_HANDLE_ERROR);
    GlSideAvailable();
}

void cgGLSetStateMatrixParameter(CGparameter handle, CGGLenum matrix, CGGLenum transform) {
    Log("cgGLSetStateMatrixParameter", {Text(handle), Text(matrix), Text(transform)});
    if (!FindParameter(handle)) return Raise(CG_INVALID_PARAM_HANDLE_ERROR);
    if (!IsMatrix(matrix) || !IsTransform(transform)) return Raise(CG_INVALID_ENUMERANT_ERROR);
    Update(handle, [&](ParameterRecord& record) {
        record.state_matrix_set = true;
        record.state_matrix = matrix;
        record.state_transform = transform;
    });
}

void cgGLSetParameter1f(CGparameter p, float x) { SetScalars("cgGLSetParameter1f", p, {x}); }
void cgGLSetParameter2f(CGparameter p, float x, float y) { SetScalars("cgGLSetParameter2f", p, {x, y}); }
void cgGLSetParameter3f(CGparameter p, float x, float y, float z) { SetScalars("cgGLSetParameter3f", p, {x, y, z}); }
void cgGLSetParameter4f(CGparameter p, float x, float y, float z, float w) {
    SetScalars("cgGLSetParameter4f", p, {x, y, z, w});
}
void cgGLSetParameter1fv(CGparameter p, const float* v) { SetVector("cgGLSetParameter1fv", p, v, 1); }
void cgGLSetParameter2fv(CGparameter p, const float* v) { SetVector("cgGLSetParameter2fv", p, v, 2); }
void cgGLSetParameter3fv(CGparameter p, const float* v) { SetVector("cgGLSetParameter3fv", p, v, 3); }
void cgGLSetParameter4fv(CGparameter p, const float* v) { SetVector("cgGLSetParameter4fv", p, v, 4); }
void cgGLSetMatrixParameterfc(CGparameter p, const float* m) { SetVector("cgGLSetMatrixParameterfc", p, m, 16); }

void cgGLSetTextureParameter(CGparameter handle, unsigned int texture) {
    Log("cgGLSetTextureParameter", {Text(handle), String(static_cast<unsigned long>(texture))});
    Update(handle, [&](ParameterRecord& record) {
        record.texture_set = true;
        record.texture = texture;
    });
}

void cgGLEnableTextureParameter(CGparameter p) {
    SetFlag("cgGLEnableTextureParameter", p, &ParameterRecord::texture_enabled, true);
}
void cgGLDisableTextureParameter(CGparameter p) {
    SetFlag("cgGLDisableTextureParameter", p, &ParameterRecord::texture_enabled, false);
}

void cgGLSetParameterPointer(CGparameter handle, int size, unsigned int type, int stride, const void* pointer) {
    Log("cgGLSetParameterPointer",
        {Text(handle), String(size), Nelo::Format("0x%04x", type), String(stride), PointerText(pointer)});
    Update(handle, [&](ParameterRecord& record) {
        record.pointer_set = true;
        record.pointer_size = size;
        record.pointer_type = type;
        record.pointer_stride = stride;
        record.pointer = pointer;
    });
}

void cgGLEnableClientState(CGparameter p) {
    SetFlag("cgGLEnableClientState", p, &ParameterRecord::client_state_enabled, true);
}
void cgGLDisableClientState(CGparameter p) {
    SetFlag("cgGLDisableClientState", p, &ParameterRecord::client_state_enabled, false);
}
