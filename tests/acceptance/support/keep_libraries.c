/* Preloaded into kw_vireo by the acceptance run: no library is ever unloaded,
   so that LeakSanitizer, at the program's exit, still knows the library of
   every block left behind, and the suppressions of the system's GL libraries
   (.ci/lsan.supp) apply to theirs; a leak of ours stays an error. The
   in-process GL tests pin their libraries instead (gl/tests/support). */
#include <stddef.h>

int dlclose(void* handle);

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
