#include "gl/tests/support/pin_libraries.h"

#include <dlfcn.h>
#include <link.h>

namespace Nelo::testing {

void PinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // RTLD_NODELETE on a library already loaded marks it never to be unloaded.
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace Nelo::testing
