// vireo_translate: writes the four variants of RSL shaders and compiles three.

#include "apps/translate/the_application.h"

int main(int argc, char** argv) {
    Nelo::TheApplication application(argc, argv);
    application.Declare();
    return application.Run();
}
