#include "apps/lighting/program/tests/support/program_run.h"

#include <locale.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <thread>

#include <QtCore/QProcessEnvironment>

// Xlib last: its macros (None, Bool, Status...) break what follows them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// ProgramRun has a Status of its own.
#undef Status

namespace Nelo::Kestrel::testing {
namespace {

using Clock = std::chrono::steady_clock;

void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// The display of the test, closed when the scope ends.
class TestDisplay {
public:
    TestDisplay() : display_(XOpenDisplay(nullptr)) {}
    ~TestDisplay() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;
    Display* operator->() const { return display_; }
    Display* Get() const { return display_; }

private:
    Display* display_;
};

// The process that shows the window (_NET_WM_PID), 0 when it does not say.
long WindowProcess(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data != nullptr) XFree(data);
    return pid;
}

// A client's top-level window with the title, looked for below the root:
// without a window manager the client's windows are the root's children.
// Tests beside each other show windows of one title: only the process's own.
Window FindTitled(Display* display, Window parent, const std::string& title, long pid, int depth) {
    Window root_return = 0;
    Window parent_return = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root_return, &parent_return, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (title == name && WindowProcess(display, children[i]) == pid) found = children[i];
            XFree(name);
        }
        if (found == 0 && depth > 0) found = FindTitled(display, children[i], title, pid, depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

ProgramRun::ProgramRun(const QStringList& arguments, const std::map<std::string, std::string>& environment,
                       const std::vector<std::string>& removed) {
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // The GL driver and Qt's GL plug-in are unloaded when the program closes
    // its display, before LeakSanitizer looks: their blocks could then no
    // longer be told from ours (.ci/lsan.supp names them by library). Where
    // the sanitizer runtime is linked into the program, a preloaded library
    // keeps every library loaded and the leak check stays on; with a shared
    // runtime, which must come first, the child's leaks go unchecked and the
    // window's own code is checked in the tests that make it in-process.
#ifdef NELO_KEEP_LIBRARIES
    const QString preload = variables.value(QStringLiteral("LD_PRELOAD"));
    const QString keep = QStringLiteral(NELO_KEEP_LIBRARIES);
    variables.insert(QStringLiteral("LD_PRELOAD"), preload.isEmpty() ? keep : keep + ":" + preload);
#else
    const QString sanitizer = variables.value(QStringLiteral("ASAN_OPTIONS"));
    const QString no_leaks = QStringLiteral("detect_leaks=0");
    variables.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer.isEmpty() ? no_leaks : sanitizer + ":" + no_leaks);
#endif
    for (const auto& [name, value] : environment)
        variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    for (const std::string& name : removed) variables.remove(QString::fromStdString(name));
    process_.setProcessEnvironment(variables);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(KW_VIREO), arguments);
    process_.waitForStarted(PROGRAM_PATIENCE_MS);
    pid_ = process_.processId();
}

ProgramRun::~ProgramRun() {
    if (!Running()) return;
    process_.kill();
    process_.waitForFinished(PROGRAM_PATIENCE_MS);
}

void ProgramRun::Read() { output_ += process_.readAll().toStdString(); }

const std::string& ProgramRun::Output() {
    process_.waitForReadyRead(0);
    Read();
    return output_;
}

bool ProgramRun::WaitForOutput(const std::string& text, int milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        Read();
        if (output_.find(text) != std::string::npos) return true;
        if (!Running() || Clock::now() >= deadline) {
            Read();
            return output_.find(text) != std::string::npos;
        }
        process_.waitForReadyRead(50);
    }
}

bool ProgramRun::Finish(int milliseconds) {
    const bool finished = !Running() || process_.waitForFinished(milliseconds);
    Read();
    return finished;
}

int ProgramRun::Status() const {
    if (Running() || process_.exitStatus() != QProcess::NormalExit) return -1;
    return process_.exitCode();
}

unsigned long WaitForWindow(const std::string& title, long pid, int milliseconds) {
    TestDisplay display;
    if (display.Get() == nullptr) return 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const Window found = FindTitled(display.Get(), DefaultRootWindow(display.Get()), title, pid, 1);
        if (found != 0 || Clock::now() >= deadline || ProcessEnded(pid)) return found;
        Nap();
    }
}

int CountWindows(long pid) {
    TestDisplay display;
    if (display.Get() == nullptr) return 0;
    Window root_return = 0;
    Window parent_return = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display.Get(), DefaultRootWindow(display.Get()), &root_return, &parent_return, &children, &count) ==
        0)
        return 0;
    int shown = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display.Get(), children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            WindowProcess(display.Get(), children[i]) == pid)
            ++shown;
    }
    if (children != nullptr) XFree(children);
    return shown;
}

bool CloseWindow(unsigned long window) {
    TestDisplay display;
    if (display.Get() == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.Get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.Get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display.Get(), window, False, NoEventMask, &event) != 0;
    XSync(display.Get(), False);
    return sent;
}

bool WindowGeometry(unsigned long window, int& x, int& y, int& width, int& height) {
    TestDisplay display;
    if (display.Get() == nullptr) return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display.Get(), window, &attributes) == 0) return false;
    Window child = 0;
    if (!XTranslateCoordinates(display.Get(), window, DefaultRootWindow(display.Get()), 0, 0, &x, &y, &child))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool ProcessEnded(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string line;
    std::getline(stat, line);
    // The state follows the command name in parentheses, which may hold blanks.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return true;
    const char state = line[close + 2];
    return state == 'Z' || state == 'X';
}

bool WaitForProcessEnd(long pid, int milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!ProcessEnded(pid) && Clock::now() < deadline) Nap();
    return ProcessEnded(pid);
}

std::vector<long> ProcessesWith(const std::string& text) {
    std::vector<long> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line;
        try {
            std::ifstream file(entry.path() / "cmdline", std::ios::binary);
            line.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            continue;  // the process ended while its command line was read (ESRCH)
        }
        const long pid = std::stol(name);
        if (line.find(text) != std::string::npos && pid != static_cast<long>(getpid()) && !ProcessEnded(pid))
            found.push_back(pid);
    }
    return found;
}

bool LocaleAvailable(const char* name) {
    locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (locale == nullptr) return false;
    freelocale(locale);
    return true;
}

}  // namespace Nelo::Kestrel::testing
