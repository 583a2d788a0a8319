#pragma once
// The base of the one application object of a program: its command line, the
// root of its object tree, its settings, and the run step that processes the
// command line, runs the set-up and the body, and reports what they leave
// unhandled.
//
// An entry point:
//     MyApplication application(argc, argv);
//     application.SetName(...); application.AddFlag(...); ...
//     return application.Run();
//
// A toolkit application object that must come first and trims its own options
// from the argument vector: store the vector with SetArguments, hand
// ArgumentCount() (a reference, trimmed in place) and ArgumentValues() to the
// toolkit's constructor, then construct this base without arguments; it reads
// the vector as the toolkit left it. A program that gets its words as a list
// instead uses the constructor from a program path and words.

#include "base/arguments.h"
#include "base/resources.h"
#include "core/family_object.h"
#include "core/string.h"

namespace Nelo {

class Application : public Arguments, public FamilyObject {
public:
    Application(int argc, char** argv);
    // The count and vector stored by SetArguments.
    Application();
    Application(const String& program_path, const Strings& words);
    ~Application() override;

    // The set-up step before the body; does nothing here.
    virtual void Initialise();
    // The program's body; its result is what Run returns.
    virtual int Main();

    // Processes the command line; a built-in switch or a bad command line ends
    // the process with status 1. Then Initialise and Main: an exception that
    // leaves them is reported as "Fatal exception: " and its messages on
    // standard error and ends the process with status 1. Returns Main's result.
    int Run();

    static Application* Global();
    static void SetArguments(int argc, char** argv);
    // A reference, so that a toolkit constructor can trim the stored vector.
    static int& ArgumentCount();
    static char** ArgumentValues();
    // The parsed value of a declared parameter of the global application.
    static String Parameter(const String& name);

    // Settings: the command-line flag of the name, then (with a prefix) the
    // environment variable PREFIX_NAME, then the settings tree, then the default.
    void SetEnvironmentPrefix(const String& prefix) { environment_prefix_ = prefix; }
    String EnvironmentPrefix() const { return environment_prefix_; }
    Resources& Settings() { return settings_; }
    // A leading "~" followed by "/" (or alone) stands for the home directory.
    // Merges a resource file in its text form; a missing one fails unless optional.
    void LoadSettings(const String& path, bool optional);
    // Merges a file of "key:value" lines; a missing file is skipped.
    void LoadSettingsLines(const String& path);

    // These work on the global application. The name must be a declared flag.
    static String Setting(const String& name, const String& default_value);
    static bool IsSetting(const String& name);
    // The settings tree alone.
    static String SettingsValue(const String& key, const String& default_value);
    // False when missing or "false", true for any other text.
    static bool SettingsFlag(const String& key);
    // Raises "No such setting: " and the key when missing.
    static String RequiredSettingsValue(const String& key);

private:
    void Register();
    static Application& RequireGlobal();
    bool EnvironmentSetting(const String& name, String& value) const;

    String environment_prefix_;
    Resources settings_;
};

// The path with a leading "~" (alone or before "/") replaced by the home directory.
String ExpandHomeDirectory(const String& path);

}  // namespace Nelo
