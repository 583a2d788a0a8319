/* A library that loses one block, as some system libraries do, for the test
   that a leak of a library unloaded before the program's exit is still
   reported by the library's name (leak_report_test.cpp). Built as those
   libraries are, without the sanitizers and without debug information, so
   that the report names the library rather than a source line; with frame
   pointers, so that the report's stack reaches into it. */
#include <stdlib.h>
#include <string.h>

void* volatile nelo_leaky_module_block;

void nelo_leaky_module_lose_block(void);

void nelo_leaky_module_lose_block(void) {
    nelo_leaky_module_block = malloc(128);
    if (nelo_leaky_module_block != NULL) memset(nelo_leaky_module_block, 1, 128);
    nelo_leaky_module_block = NULL;
}
