#pragma once
// The layer between the system and the Cg runtime with its GL binding: a Cg
// context with the process-wide error callback that turns Cg errors into
// exceptions, and compiled programs with their listing, a cache of their
// uniforms by name and the GL state matrices Cg loads into them at each bind.
// The environment variable "NELO_CG_DISABLED" (any value, also the empty
// one) turns every program operation into a no-op. GL thread only.

#include <map>
#include <vector>

#include <Cg/cg.h>
#include <Cg/cgGL.h>

#include "core/family_object.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class GlDisplay;
class GlTexture;

// False when "NELO_CG_DISABLED" was set; read once, before the first Cg
// operation, and fixed for the life of the process.
bool CgEnabled();
// A pending Cg error raises "CG error: <error>: <context>" and a newline.
void CheckCgError(const String& context);
bool CgProfileSupported(CGprofile profile);
// For the vertex-attribute inputs of a program; nothing while Cg is disabled.
void CgEnableClientState(CGparameter parameter);
void CgDisableClientState(CGparameter parameter);

class CgContext : public FamilyObject {
public:
    // Creates the Cg context, makes it the context whose listing the error
    // callback prints, installs the callback and sets error reporting.
    explicit CgContext(bool report);
    // Destroys the Cg context with the programs made in it; programs still
    // attached are detached with a warning.
    ~CgContext() override;

    CGcontext Context() const { return context_; }

    // One flag for the whole process.
    static void SetErrorReporting(bool report);
    static bool ErrorReporting();
    // Called by the Cg runtime after it recorded an error: with reporting on,
    // takes the error, prints the last listing and raises "Cg error: <error>".
    static void ErrorCallback();

private:
    CGcontext context_ = nullptr;
};

// A compiler message of a program's listing.
struct CgMessage {
    enum Kind { WARNING = 1, ERROR = 2 };
    int kind = WARNING;
    String file;
    int line = 0;
    String text;  // with continuation lines appended
};

// What a program is compiled from: source text, or a file.
struct CgSourceText {
    String text;
};
struct CgSourceFile {
    String name;
};

class CgProgram : public FamilyObject {
public:
    // Through the current display's Cg context, made on first use ("No GL
    // display current" without one). A program that does not compile raises
    // "Create program failed" (source) or "Assert failed:
    // cgIsProgram(program)" (file), unless quiet: then it is empty. Errors
    // that the callback reports come first.
    CgProgram(const CgSourceText& source, CGprofile profile, bool quiet);
    CgProgram(const CgSourceFile& file, CGprofile profile, bool quiet);
    // Through the given context, which must outlive the program.
    CgProgram(CgContext* context, const CgSourceText& source, CGprofile profile, bool quiet);
    CgProgram(CgContext* context, const CgSourceFile& file, CGprofile profile, bool quiet);
    // Never raises: a display that is no longer current is reported as a warning.
    ~CgProgram() override;

    bool IsValid() const { return program_ != nullptr; }
    CGprogram Program() const { return program_; }
    CGprofile Profile() const { return profile_; }
    String Listing() const { return listing_; }
    std::vector<CgMessage> ParseListing() const;
    String CompiledText() const;

    void EnableProfile();
    void DisableProfile();
    void Disable() { DisableProfile(); }
    // Binds and loads the tracked state matrices: set GL's matrices first.
    void Bind();
    void EnableAndBind();
    void SetStateMatrices();

    // The named uniform through the cache; an undeclared name gives null
    // under RETURN_NULL and raises "Unknown parameter: <name>" otherwise.
    CGparameter Parameter(const String& name, const OnMissing& policy);

    // Setters by name raise "Unknown parameter: <name>" for an undeclared one.
    void SetParameter1f(const String& name, float x);
    void SetParameter2f(const String& name, float x, float y);
    void SetParameter3f(const String& name, float x, float y, float z);
    void SetParameter4f(const String& name, float x, float y, float z, float w);
    void SetParameter2fv(const String& name, const float* values);
    void SetParameter3fv(const String& name, const float* values);
    // count 1..4; any other raises "Unknown size for Cg parameter" after the lookup.
    void SetParameterfv(const String& name, const float* values, int count);
    void SetMatrixParameterfc(const String& name, const float* matrix);
    void SetTextureParameter(const String& name, const GlTexture& texture);
    void SetTextureParameter(const String& name, unsigned int& texture);
    void EnableTextureParameter(const String& name);
    void DisableTextureParameter(const String& name);

    // The same with the parameter itself, passed on unchanged.
    void SetParameter1f(CGparameter parameter, float x);
    void SetParameter2f(CGparameter parameter, float x, float y);
    void SetParameter3f(CGparameter parameter, float x, float y, float z);
    void SetParameter4f(CGparameter parameter, float x, float y, float z, float w);
    void SetParameter2fv(CGparameter parameter, const float* values);
    void SetParameter3fv(CGparameter parameter, const float* values);
    void SetParameterfv(CGparameter parameter, const float* values, int count);
    void SetMatrixParameterfc(CGparameter parameter, const float* matrix);
    void SetTextureParameter(CGparameter parameter, const GlTexture& texture);
    void SetTextureParameter(CGparameter parameter, unsigned int& texture);
    void EnableTextureParameter(CGparameter parameter);
    void DisableTextureParameter(CGparameter parameter);

private:
    CgProgram();
    void UseDisplayContext();
    void Compile(CgContext* context, const CgSourceText& source, bool quiet);
    void Compile(CgContext* context, const CgSourceFile& file, bool quiet);
    void TakeListing(CgContext* context);
    // Loads the created program and finds its state matrices; on failure the
    // program is destroyed before the exception leaves.
    void Load();
    void FindStateMatrices();

    CGprogram program_ = nullptr;
    CGprofile profile_;
    String listing_;
    std::map<String, CGparameter> parameters_;
    CGparameter model_view_[4] = {};
    CGparameter projection_[4] = {};
    CGparameter model_view_projection_[4] = {};
    GlDisplay* display_ = nullptr;
};

// The messages of a listing: lines that match the pattern (file, line, kind
// and text as its four captures), each with the tab-indented lines after it
// as continuations. An invalid pattern raises "Assert failed: re.isValid()".
std::vector<CgMessage> ParseCgListing(const String& listing, const String& pattern);
// ^([^ ]*)\(([0-9]+)\) : (warning|error) .....: (.*)$
extern const char* const CG_LISTING_PATTERN;

}  // namespace Nelo
