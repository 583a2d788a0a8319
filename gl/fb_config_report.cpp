/*
 * Builds the one-line report of a GLX frame-buffer configuration. PrintFBConfig walks the local
 * attribute table in its order, queries each attribute from GLX and writes the name with its
 * prefix cut off by StringTail. A failed query prints the GLX error's name, found with TableName,
 * in place of a value.
 */
#include "gl/fb_config_report.h"

#include <iterator>

#include <GL/glx.h>

namespace Nelo {

namespace {

// What glXGetFBConfigAttrib returns on failure.
constexpr NamedValue GLX_ERRORS[] = {
    {"BAD_SCREEN", 1},  {"BAD_ATTRIBUTE", 2}, {"NO_EXTENSION", 3}, {"BAD_VISUAL", 4},
    {"BAD_CONTEXT", 5}, {"BAD_VALUE", 6},     {"BAD_ENUM", 7},
};

// The attributes of the report, in print order.
constexpr NamedValue REPORTED_ATTRIBUTES[] = {
    {"GLX_USE_GL", 1},
    {"GLX_BUFFER_SIZE", 2},
    {"GLX_LEVEL", 3},
    {"GLX_RGBA", 4},
    {"GLX_DOUBLEBUFFER", 5},
    {"GLX_STEREO", 6},
    {"GLX_AUX_BUFFERS", 7},
    {"GLX_SAMPLE_BUFFERS_ARB", 100000},
    {"GLX_SAMPLES_ARB", 100001},
    {"GLX_RED_SIZE", 8},
    {"GLX_GREEN_SIZE", 9},
    {"GLX_BLUE_SIZE", 10},
    {"GLX_ALPHA_SIZE", 11},
    {"GLX_DEPTH_SIZE", 12},
    {"GLX_STENCIL_SIZE", 13},
    {"GLX_ACCUM_RED_SIZE", 14},
    {"GLX_ACCUM_GREEN_SIZE", 15},
    {"GLX_ACCUM_BLUE_SIZE", 16},
    {"GLX_ACCUM_ALPHA_SIZE", 17},
    {"GLX_TRANSPARENT_TYPE", 0x23},
    {"GLX_TRANSPARENT_INDEX_VALUE", 0x24},
    {"GLX_TRANSPARENT_RED_VALUE", 0x25},
    {"GLX_TRANSPARENT_GREEN_VALUE", 0x26},
    {"GLX_TRANSPARENT_BLUE_VALUE", 0x27},
    {"GLX_TRANSPARENT_ALPHA_VALUE", 0x28},
    {"GLX_DRAWABLE_TYPE", 0x8010},
    {"GLX_RENDER_TYPE", 0x8011},
    {"GLX_X_RENDERABLE", 0x8012},
    {"GLX_FBCONFIG_ID", 0x8013},
    {"GLX_VISUAL_ID", 0x800B},
    {"GLX_X_VISUAL_TYPE", 0x22},
    {"GLX_CONFIG_CAVEAT", 0x20},
    {"GLX_MAX_PBUFFER_WIDTH", 0x8016},
    {"GLX_MAX_PBUFFER_HEIGHT", 0x8017},
    {"GLX_MAX_PBUFFER_PIXELS", 0x8018},
};

}  // namespace

// A linear scan, so with duplicate values the earliest entry wins; a count of 0 gives "UNKNOWN"
// without reading the table.
String TableName(const NamedValue* table, std::size_t count, int value) {
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].value == value) return table[i].name;
    return "UNKNOWN";
}

String StringTail(const String& text, int position) {
    if (position < 0) return text;
    if (static_cast<std::size_t>(position) >= text.size()) return String();
    // Example: "GLX_USE_GL" at position 4 gives "USE_GL"; position 10 or more gives the empty
    // text.
    return text.substr(static_cast<std::size_t>(position));
}

void PrintFBConfig(OutputStream& out, Display* display, GLXFBConfig config) {
    for (const NamedValue& attribute : REPORTED_ATTRIBUTES) {
        int value = 0;
        // The value stays 0 on a failed query but is then not printed.
        const int result = glXGetFBConfigAttrib(display, config, attribute.value, &value);
        out << StringTail(attribute.name, 4) << "=";
        // A result code missing from GLX_ERRORS prints as "[UNKNOWN] ".
        if (result != Success)
            out << "[" << TableName(GLX_ERRORS, std::size(GLX_ERRORS), result) << "] ";
        else
            out << value << " ";
    }
}

}  // namespace Nelo
