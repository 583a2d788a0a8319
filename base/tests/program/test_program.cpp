// A small program on the application base. The tests run it with a fixed
// argv[0] and compare what it writes; its first parameter picks what the body does.

#include <cstdio>
#include <stdexcept>

#include "base/application.h"
#include "core/errors.h"

namespace {

// Overrides Initialise and Main of the application base. Both read the action parameter from the
// command line that main declares.
class TestProgram : public Nelo::Application {
public:
    using Nelo::Application::Application;

    void Initialise() override {
        // For fail_setup, Initialise raises through Nelo::Error. The "%s" keeps the message text
        // from being read as a format.
        if (Parameter("action") == "fail_setup") Nelo::Error("%s", "Set-up failed");
    }

    int Main() override {
        // Printed first for every action, so the output shows whether the body was reached.
        std::printf("body ran\n");
        const Nelo::String action = Parameter("action");
        if (action == "print") {
            std::printf("verbose=%d size=%s file=%s rest=%s\n", FlagSet("verbose") ? 1 : 0,
                        FlagValue("size", "none").c_str(), Parameter("file").c_str(), Parameter("rest").c_str());
        } else if (action == "settings") {
            // The shader_compiler setting is looked up with this environment prefix and in this
            // settings file besides the flag, as the flag's help text says.
            SetEnvironmentPrefix("kw_vireo");
            LoadSettingsLines("~/.kw_vireo");
            std::printf("setting=%s is_setting=%d\n", Setting("shader_compiler", "default").c_str(),
                        IsSetting("shader_compiler") ? 1 : 0);
        } else if (action == "return") {
            // A fixed non-zero value that the tests can compare with the exit status.
            return 3;
        } else if (action == "throw") {
            Nelo::Exception exception("first message");
            exception.AddMessage("second message");
            exception.AddMessage("third message");
            // One exception carries three messages, so the output shows how stacked messages are
            // reported.
            throw exception;
        } else if (action == "std_throw") {
            // The message holds "%s", so the output shows whether the text is passed through as a
            // format.
            throw std::runtime_error("100%s done");
        }
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    TestProgram program(argc, argv);
    program.SetName("test_prog");
    program.SetVersion("1.2.3");
    program.SetShortDescription("exercises the application base");
    program.AddParameterHeading("Input");
    // action, file and rest use REQUIRED, OPTIONAL and REST, one of each, and rest takes every
    // further word.
    program.AddParameter("action", "What the body does: print, settings, return, throw, std_throw or fail_setup.",
                         Nelo::Arguments::REQUIRED);
    program.AddParameter("file", "A file that is only printed.", Nelo::Arguments::OPTIONAL);
    program.AddParameter("rest", "Every further word.", Nelo::Arguments::REST);
    program.AddFlagHeading("Output");
    program.AddFlag("verbose", "Talk more. The words are printed too.");
    program.AddFlag("size", "The size [in pixels] of the output, for the \"print\" action.", "n", "10");
    program.AddFlagHeading("Settings");
    program.AddFlag("shader_compiler", "The shader compiler: from the flag, KW_VIREO_SHADER_COMPILER or ~/.kw_vireo.",
                    "command");
    program.AddUsage("test_prog -size 3 print picture.tif");
    program.AddDescriptionHeading("Purpose");
    program.AddDescription("A program that the tests of the application base run with a fixed name; it writes "
                           "long lines so that the help text wraps.");
    // The help text that the tests compare holds words that start with a dot and a path with a
    // backslash.
    program.AddDescription(".hidden files and paths such as C:\\temp stay as they are.");
    program.AddExample("./test_prog -verbose print a.tif", "Prints the flags and parameters.");
    program.AddExample("test_prog settings", "Prints the shader compiler setting.");
    program.AddLimitation("'Quoted' words are not special.");
    program.AddSeeAlso("kw_vireo");
    program.AddSeeAlsoUrl("RenderMan", "https://renderman.pixar.com/");
    // Run's result becomes the process exit status.
    return program.Run();
}
