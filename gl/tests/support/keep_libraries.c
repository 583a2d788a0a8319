/* Preloaded into a GL program that a test runs as a child (kw_vireo in its
   program tests and in the acceptance run): no library is ever unloaded, so
   that LeakSanitizer, at the program's exit, still knows the library of every
   block left behind, and the suppressions of the system's GL libraries
   (.ci/lsan.supp) apply to theirs; a leak of ours stays an error. The
   in-process GL tests pin their libraries instead (pin_libraries.h). */
#include <stddef.h>

int dlclose(void* handle);

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
