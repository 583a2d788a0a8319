/*
 * Implements the application base: one registered global instance, the run step, and settings
 * lookup. Each constructor registers the object in a file-level pointer that the static accessors
 * (Parameter, Setting and the others) go through, and the destructor clears it, so those accessors
 * work only while an application is alive. Run parses the command line, then calls Initialise and
 * Main, and ends the process with status 1 on a bad command line or an escaped exception. A
 * setting is looked up as a given flag, then an environment variable with the prefix, then the
 * merged settings tree, then the default; LoadSettingsLines merges "key:value" files into that
 * tree.
 */
#include "base/application.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "base/resources_streams.h"
#include "core/errors.h"
#include "core/file_system.h"
#include "core/log.h"
#include "core/system.h"
#include "core/text_file.h"

namespace Nelo {

namespace {

// The one live application; a second construction fails the assertion in Register.
Application* global_application = nullptr;
// Set only by SetArguments; ArgumentCount returns a reference to this count so a toolkit can
// shrink it in place before the no-argument constructor reads it.
int stored_argument_count = 0;
char** stored_argument_values = nullptr;

}  // namespace

// ---------------------------------------------------------------- object

Application::Application(int argc, char** argv) : Arguments(argc, argv) { Register(); }

// Reads the stored pair as it stands now; without SetArguments, a zero count and a null vector
// give an empty program path and no words.
Application::Application() : Arguments(stored_argument_count, stored_argument_values) { Register(); }

// A list of words carries no program name, so the path is set separately.
Application::Application(const String& program_path, const Strings& words) : Arguments(words) {
    SetProgramPath(program_path);
    Register();
}

void Application::Register() {
    Assert(global_application == nullptr, "Assert failed: global_application==NULL");
    global_application = this;
}

Application::~Application() {
    // A destructor must not throw: a missing registration is only reported.
    if (global_application == nullptr) Warning("%s", "Assert failed: global_application!=NULL");
    // Cleared even when the registration was missing, so that a later application can register.
    global_application = nullptr;
}

void Application::Initialise() {}

int Application::Main() { return 0; }

int Application::Run() {
    if (!ProcessArguments()) {
        // The usage or help text is flushed first because std::exit does not run the destructors
        // of objects on the stack.
        GlobalErrorLog().flush();
        std::exit(1);
    }
    try {
        Initialise();
        return Main();
    } catch (const Exception& exception) {
        ReportFatalException(exception);
    } catch (const std::exception& exception) {
        // A standard exception gets the same prefix, written straight to standard error and
        // flushed before the exit; exceptions of other types leave Run.
        std::fputs("Fatal exception: ", stderr);
        std::fputs(exception.what(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    // Reached only after one of the two handlers.
    std::exit(1);
}

Application* Application::Global() { return global_application; }

void Application::SetArguments(int argc, char** argv) {
    stored_argument_count = argc;
    stored_argument_values = argv;
}

int& Application::ArgumentCount() { return stored_argument_count; }

char** Application::ArgumentValues() { return stored_argument_values; }

Application& Application::RequireGlobal() {
    Assert(global_application != nullptr, "Assert failed: global_application!=NULL");
    return *global_application;
}

String Application::Parameter(const String& name) { return RequireGlobal().ParameterValue(name); }

// ---------------------------------------------------------------- settings

String ExpandHomeDirectory(const String& path) {
    // Only "~" alone or "~/..." expands: "~user/x" and "a~" come back unchanged; "~/.kw_vireo"
    // with home "/home/u" gives "/home/u/.kw_vireo".
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return path;
    String home = HomeDirectory();
    String rest = path.substr(1);
    // "/" as the home directory must not give "//name".
    if (!rest.empty() && !home.empty() && home.back() == '/') home.pop_back();
    // An empty home directory and a bare "~" give "/" rather than an empty path.
    if (home.empty() && rest.empty()) return "/";
    return home + rest;
}

bool Application::EnvironmentSetting(const String& name, String& value) const {
    if (environment_prefix_.empty()) return false;
    // Prefix "kw_vireo" and name "shader_compiler" give "KW_VIREO_SHADER_COMPILER".
    String variable = ToUpper(environment_prefix_ + "_" + name);
    if (!IsEnvironmentSet(variable)) return false;
    // A variable set to empty text still counts and hides the settings tree.
    value = GetEnvironment(variable, "");
    return true;
}

String Application::Setting(const String& name, const String& default_value) {
    Application& application = RequireGlobal();
    // A given flag wins even with an empty value; FindFlag raises for an undeclared name.
    if (application.FlagSet(name)) return application.FlagValue(name, "");
    String value;
    if (application.EnvironmentSetting(name, value)) return value;
    if (application.settings_.GetText(name, value)) return value;
    return default_value;
}

bool Application::IsSetting(const String& name) {
    Application& application = RequireGlobal();
    if (application.FlagSet(name)) return true;
    String value;
    if (application.EnvironmentSetting(name, value)) return true;
    Resource* entry = nullptr;
    return application.settings_.Find(name, entry);
}

String Application::SettingsValue(const String& key, const String& default_value) {
    Application& application = RequireGlobal();
    Resource* entry = nullptr;
    if (!application.settings_.Find(key, entry)) return default_value;
    String value;
    application.settings_.GetText(key, value);
    return value;
}

// "no" or "0" count as true; only a missing key or "false" gives false.
bool Application::SettingsFlag(const String& key) { return SettingsValue(key, "false") != "false"; }

String Application::RequiredSettingsValue(const String& key) {
    Application& application = RequireGlobal();
    Resource* entry = nullptr;
    if (!application.settings_.Find(key, entry)) Error("No such setting: %s", key.c_str());
    String value;
    application.settings_.GetText(key, value);
    return value;
}

void Application::LoadSettings(const String& path, bool optional) {
    settings_.LoadAndMerge(ExpandHomeDirectory(path), optional);
}

void Application::LoadSettingsLines(const String& path) {
    String expanded = ExpandHomeDirectory(path);
    // Only a missing file is skipped; an existing file that fails to read raises below.
    if (!Exists(expanded)) return;
    // Lines go into a separate tree, merged only after every line has been read, so a failure
    // leaves the settings unchanged.
    Resources read;
    // The file can fail to read, and a key can fail, e.g. "a->b" after "a"
    // was given a text: the user learns which file to mend.
    try {
        const TextLines lines(expanded);
        // The tree counts as a reader's top level, each path key as its levels below it.
        NestingGuard top(expanded, 1);
        for (const String* line : lines) {
            // A file written with CR LF line ends gives the same settings.
            String text = *line;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            std::size_t colon = text.find(':');
            // Lines without a colon are skipped; only the first colon splits, so "a:b:c" gives key
            // "a" and value "b:c", with no spaces trimmed.
            if (colon == String::npos) continue;
            const String key = text.substr(0, colon);
            NestingGuard levels(expanded, PathLevels(key));
            read.SetText(key, text.substr(colon + 1));
        }
        settings_.Merge(read);
    } catch (Exception& failure) {
        failure.AddMessage("Could not read settings file: " + expanded);
        // Rethrows the same exception, now carrying the file's name.
        throw;
    }
}

}  // namespace Nelo
