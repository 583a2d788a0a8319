#include "apps/translate/the_application.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>

#include "apps/translate/shader_source.h"
#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "core/log.h"
#include "core/system.h"

extern char** environ;

namespace Nelo {

namespace {

// "$1" in double quotes, so that the shell neither splits a file name nor
// expands the wildcards in it.
constexpr const char* DEFAULT_COMPILER = "shader -o \"$1.slo\" \"$1.sl\"";

struct Variant {
    const char* directory;
    void (ShaderSource::*write)(OutputStream&);
    bool compiled;
};

// In the order they are written.
constexpr Variant VARIANTS[] = {
    {"plain", &ShaderSource::WritePlain, true},
    {"trick", &ShaderSource::WriteTrick, true},
    {"lighting_aov", &ShaderSource::WriteLightingAov, true},
    {"lighting_vireo", &ShaderSource::WriteLightingVireo, false},
};

// Removes a file when the scope ends, unless it was kept.
class FileRemover {
public:
    explicit FileRemover(const String& path) : path_(path) {}
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;
    ~FileRemover() {
        if (!kept_) Remove(path_);
    }
    void Keep() { kept_ = true; }

private:
    String path_;
    bool kept_ = false;
};

// Where a variant of a source of that base name is written.
String VariantPath(const Variant& variant, const String& base) { return String(variant.directory) + "/" + base; }

// Refuses a source that is one of its own variant files, under any name:
// its first variant would replace it. A source that cannot be examined is
// left to the reading, which names the problem.
void RefuseOwnVariant(const String& file, const String& base) {
    struct stat source;
    if (stat(file.c_str(), &source) != 0) return;
    for (const Variant& variant : VARIANTS) {
        const String path = VariantPath(variant, base);
        struct stat output;
        if (stat(path.c_str(), &output) == 0 && output.st_dev == source.st_dev && output.st_ino == source.st_ino)
            Error("Source %s is its own variant file %s", file.c_str(), path.c_str());
    }
}

// Writes one variant of the source, split afresh from its text. The text
// goes to a temporary file beside the variant, which replaces the variant
// only once it is complete, so that a failure never leaves a half-written
// shader where the renderer looks.
void WriteVariantFile(const String& source_path, const String& text, const Variant& variant, const String& path) {
    ShaderSource source(source_path, text);
    const std::size_t slash = path.rfind('/');
    const String temporary = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + "." + UniqueName();
    std::unique_ptr<FileOutputStream> stream;
    try {
        stream = std::make_unique<FileOutputStream>(temporary);
    } catch (const Exception&) {
        Error("Could not open output stream: %s", path.c_str());
    }
    FileRemover remover(temporary);
    (source.*variant.write)(*stream);
    stream->flush();
    if (!stream->good()) Error("Could not write output stream: %s", path.c_str());
    stream.reset();
    Rename(temporary, path);
    remover.Keep();
}

// Runs /bin/sh -c command with the name and the arguments as $0, $1, ... and
// waits for it: its exit status, or -1 when it could not run or was killed.
int RunShell(const String& command, const String& stem) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const char* argv[] = {"sh", "-c", command.c_str(), "vireo_translate", stem.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void TheApplication::Declare() {
    AddParameter("filename", "filename of shaders to translate", REST, "");
    AddFlag("shader_compiler", "command string for shader comiler e.g. 'shader -o \"$1.slo\" \"$1.sl\"'", "str", "");
}

int TheApplication::Main() {
    SetEnvironmentPrefix("kw_vireo");
    LoadSettingsLines("~/.kw_vireo");
    const Strings files = Split(Parameter("filename"), " ");
    // Before anything is made: a later file's source may be an earlier one's variant.
    const auto base_name = [](const String& file) { return String(file.substr(file.rfind('/') + 1)); };
    for (const String* name : files) RefuseOwnVariant(*name, base_name(*name));
    for (const Variant& variant : VARIANTS) MakeDirectories(variant.directory);

    int compiles = 0;
    int failures = 0;
    for (const String* name : files) {
        const String& file = *name;
        const String base = base_name(file);
        // Read once for the four variants, so that input that can be read
        // only once (a pipe) is translated too.
        const String text = ShaderSource::ReadSource(file);
        for (const Variant& variant : VARIANTS) {
            const String path = VariantPath(variant, base);
            WriteVariantFile(file, text, variant, path);
            if (!variant.compiled) continue;
            ++compiles;
            if (!CompileShader(path)) ++failures;
        }
    }
    if (failures == 0) return 0;
    GlobalErrorLog().Write(std::to_string(failures) + " of " + std::to_string(compiles) + " shader compiles failed");
    return 1;
}

bool TheApplication::CompileShader(const String& path) {
    const String command = Setting("shader_compiler", DEFAULT_COMPILER);
    std::size_t end = 0;
    std::size_t start = 0;
    const String stem = FindTextFromEnd(path, ".sl", 0, end, start) ? String(path.substr(0, start)) : path;
    String shown = command;
    ReplaceAll(shown, "$1", stem);
    GlobalErrorLog().Write(shown);
    const int status = RunShell(command, stem);
    if (status == 0) return true;
    if (status < 0)
        Warning("Shader compile did not finish: %s", shown.c_str());
    else
        Warning("Shader compile failed with status %d: %s", status, shown.c_str());
    return false;
}

}  // namespace Nelo
