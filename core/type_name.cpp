#include "core/type_name.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "core/errors.h"
#include "core/stream.h"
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

OutputStream& DumpMatrix(OutputStream& stream, const char* label, const Matrix& matrix) {
    String whole[4][4], fraction[4][4];
    std::size_t whole_width[4] = {}, fraction_width[4] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // "%.9g" with a decimal point in every locale: the columns line up on it.
            char text[32];
            const auto written =
                std::to_chars(text, text + sizeof text, double(matrix[i][j]), std::chars_format::general, 9);
            const String element(text, written.ptr);
            const std::size_t point = std::min(element.find('.'), element.size());
            whole[i][j] = element.substr(0, point);
            fraction[i][j] = element.substr(point);
            whole_width[j] = std::max(whole_width[j], whole[i][j].size());
            fraction_width[j] = std::max(fraction_width[j], fraction[i][j].size());
        }
    // Columns 1 to 3 share their integer width, columns 0 to 2 their fraction width.
    const std::size_t shared_whole = std::max({whole_width[1], whole_width[2], whole_width[3]});
    const std::size_t shared_fraction = std::max({fraction_width[0], fraction_width[1], fraction_width[2]});
    for (int j = 1; j < 4; ++j) whole_width[j] = shared_whole;
    for (int j = 0; j < 3; ++j) fraction_width[j] = shared_fraction;

    const String label_text(label);
    for (int i = 0; i < 4; ++i) {
        if (!label_text.empty()) {
            if (i == 0)
                stream << DumpNameStart().c_str() << label << ": " << DumpNameEnd().c_str();
            else
                stream << String(label_text.size() + 2, ' ').c_str();
        }
        stream << DumpValueStart().c_str() << "[ ";
        for (int j = 0; j < 4; ++j) {
            stream << String(whole_width[j] - whole[i][j].size() + 1, ' ').c_str() << whole[i][j].c_str()
                   << fraction[i][j].c_str() << String(fraction_width[j] - fraction[i][j].size(), ' ').c_str()
                   << " ";
        }
        stream << " ]" << DumpValueEnd().c_str() << '\n';
    }
    stream << '\n';
    return stream;
}

}  // namespace Nelo
