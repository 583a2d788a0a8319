#include "apps/lighting/program/missing_display.h"

#include <cstdlib>
#include <cstring>

// Xlib last: its macros (None, Bool, Status...) break what follows them.
#include <X11/Xlib.h>

namespace Nelo::Kestrel {
namespace {

// The place of Qt's option of that name ("-name" or "--name") followed by
// its value; 0 when the option is not given. Given more than once, the last
// one, which is the one Qt takes.
int QtOption(int argc, char** argv, const char* name) {
    int last = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--") == 0) break;
        if (word[0] == '-' && word[1] == '-') ++word;
        if (word[0] == '-' && std::strcmp(word + 1, name) == 0) last = i++;  // its value is no option
    }
    return last;
}

const char* QtOptionValue(int argc, char** argv, const char* name) {
    const int at = QtOption(argc, argv, name);
    return at > 0 ? argv[at + 1] : nullptr;
}

// Whether Qt will start on X: the first platform ("xcb:options;fallback")
// of the last "-platform", else of the environment.
bool XPlatform(int argc, char** argv) {
    const char* platform = QtOptionValue(argc, argv, "platform");
    if (platform == nullptr) platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || platform[0] == '\0') return true;
    const std::size_t length = std::strcspn(platform, ":;");
    return length == 3 && std::strncmp(platform, "xcb", 3) == 0;
}

}  // namespace

String MissingDisplay(int& argc, char** argv) {
    if (!XPlatform(argc, argv)) return String();
    const int option = QtOption(argc, argv, "display");
    const char* name = option > 0 ? argv[option + 1] : std::getenv("DISPLAY");
    if (name != nullptr && name[0] != '\0') {
        if (Display* display = XOpenDisplay(name)) {
            XCloseDisplay(display);
            return String();
        }
    }
    String line = String("Cannot open the display: ") + (name != nullptr && name[0] != '\0' ? name : "DISPLAY is not set");
    // The offscreen platform leaves X's option on the command line: taken off
    // as the X platform would, every one of them, vector end included.
    for (int at = option; at > 0; at = QtOption(argc, argv, "display")) {
        for (int i = at; i + 2 <= argc; ++i) argv[i] = argv[i + 2];
        argc -= 2;
    }
    // Qt prefers its "-platform" option over the environment: an X platform
    // asked for there (the last one decides) is rewritten, and Qt takes the
    // options off.
    static char offscreen[] = "offscreen";
    if (const int platform = QtOption(argc, argv, "platform"); platform > 0) argv[platform + 1] = offscreen;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return line;
}

}  // namespace Nelo::Kestrel
