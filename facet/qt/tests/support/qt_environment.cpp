// The one application object of a Facet test program, on the test display's
// X server, at one device pixel per pixel, made when the tests start.

#include <clocale>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo::testing {
namespace {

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
