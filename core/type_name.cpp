#include "core/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "core/errors.h"
#include "core/vector.h"

namespace Nelo {

String TypeName(const char* name, bool strip_namespace) {
    static const struct {
        const char* mangled;
        const char* readable;
    } SHORT_NAMES[] = {
        {typeid(Vector3<float>).name(), "Vector3<float>"},
        {typeid(Vector2<float>).name(), "Vector2<float>"},
        {"i", "int"},
        {"f", "float"},
    };
    for (const auto& entry : SHORT_NAMES)
        if (std::strcmp(name, entry.mangled) == 0) return entry.readable;

    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !demangled) {
        std::free(demangled);
        Error("Failed to demangle: %s", name);
    }
    String result(demangled);
    std::free(demangled);
    if (strip_namespace) ReplaceAll(result, "Nelo::", "");
    return result;
}

// Function-local statics, so that dumps from other files' static
// constructors find them made.
const String& DumpNameStart() {
    static const String mark("\033[35m");
    return mark;
}

const String& DumpNameEnd() {
    static const String mark("\033[0m");
    return mark;
}

const String& DumpValueStart() {
    static const String mark("\033[36m");
    return mark;
}

const String& DumpValueEnd() { return DumpNameEnd(); }

const String& DumpOtherStart() {
    static const String mark("\033[36m");
    return mark;
}

const String& DumpOtherEnd() { return DumpNameEnd(); }

}  // namespace Nelo
