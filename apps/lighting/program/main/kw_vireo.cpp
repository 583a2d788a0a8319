// kw_vireo: the lighting application.

#include "apps/lighting/program/the_application.h"

int main(int argc, char** argv) {
    Nelo::Kestrel::TheApplication application(argc, argv);
    application.Declare();
    return application.Run();
}
