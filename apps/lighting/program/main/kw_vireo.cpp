// kw_vireo: the lighting application.

#include "apps/lighting/program/missing_display.h"
#include "apps/lighting/program/the_application.h"

int main(int argc, char** argv) {
    // Looked for before Qt, which aborts without its display; the command
    // line is answered all the same.
    const Nelo::String missing_display = Nelo::Kestrel::MissingDisplay(argc, argv);
    Nelo::Kestrel::TheApplication application(argc, argv);
    application.Declare();
    application.SetMissingDisplay(missing_display);
    return application.Run();
}
