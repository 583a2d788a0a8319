/* Preloaded into every test program of the sanitizer build (by CTest, see
   nelo_tests) and into the programs the tests run as children (kw_vireo in
   its program tests and in the acceptance run): no library is ever unloaded,
   so that LeakSanitizer, at the program's exit, still knows the library of
   every block left behind, and the suppressions of the system's libraries
   (.ci/lsan.supp) apply to theirs; a leak of ours stays an error. Without
   it, whether a leak can be named depends on whether the machine's Qt or GL
   unloads a library at exit. */
#include <stddef.h>

int dlclose(void* handle);

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
