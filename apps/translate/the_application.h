#pragma once
// The shader translator: for every shader source named on the command line,
// the four variants "plain", "trick", "lighting_aov" and "lighting_vireo" in
// directories of those names under the current directory, the first three
// compiled with the "shader_compiler" command.

#include "base/application.h"
#include "core/string.h"

namespace Nelo {

class TheApplication : public Application {
public:
    using Application::Application;

    // Declares the parameter "filename" and the flag "shader_compiler".
    void Declare();

    // Refuses, before anything is written, a source that is one of its own
    // variant files ("Source <file> is its own variant file <variant>").
    // Reads each source once. Stops at the first file that cannot be translated. A failing compile
    // does not stop it: the other files are translated and compiled, then it
    // reports how many compiles failed and returns 1.
    int Main() override;

    // Runs the compile command for a written variant ("plain/glass.sl"): the
    // setting "shader_compiler", echoed on the error log with "$1" replaced
    // by the path up to its last ".sl", and run by /bin/sh with that stem as
    // its first positional parameter, so that the shell never reads the file
    // name as code. False when the command does not exit with status 0.
    bool CompileShader(const String& path);
};

}  // namespace Nelo
