// Loads the library named by its first argument, lets it lose a block,
// unloads it and exits: LeakSanitizer reports at the exit, after the library
// is gone unless something keeps it loaded. With a second argument "own" it
// also loses a block of its own. Status 2 when the library cannot be used.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

char* volatile own_block;

void LoseOwnBlock() {
    own_block = new char[64];
    own_block = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: nelo_unloaded_leak_probe <library> [own]\n", stderr);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto* lose_block = reinterpret_cast<void (*)()>(dlsym(library, "nelo_leaky_module_lose_block"));
    if (lose_block == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    lose_block();
    dlclose(library);
    if (argc > 2 && std::strcmp(argv[2], "own") == 0) LoseOwnBlock();
    return 0;
}
