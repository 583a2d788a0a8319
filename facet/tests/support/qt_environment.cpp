// The one application object of a Facet test program, on the test display's
// X server, at one device pixel per pixel, made when the tests start.

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

// After GoogleTest and Qt, which have names that Xlib's macros would replace.
#include <X11/Xlib.h>

namespace Nelo::testing {
namespace {

// Qt ends the process when its first connection fails. On a loaded machine
// the shared server now and then refuses one; a few tries tell that from a
// missing display.
void AwaitDisplay() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QT_SCALE_FACTOR", "1", 1);
        AwaitDisplay();
        application_ = std::make_unique<QApplication>(argc_, argv_);
        // Qt leaves the process locale as the environment sets it; numbers
        // in files are always written with a decimal point.
        std::setlocale(LC_NUMERIC, "C");
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "facet_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
}  // namespace Nelo::testing
