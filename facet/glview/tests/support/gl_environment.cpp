// The one application object of a GL window test program: the program's own
// Facet application on the test display's X server, so that GL windows share
// one context family as they do in the program. Made when the tests start,
// never while they are listed.

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "facet/app/application.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "gl/tests/support/pin_libraries.h"

namespace Nelo::testing {
namespace {

class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QT_SCALE_FACTOR", "1", 1);
        AwaitDisplay();
        application_ = std::make_unique<Facet::Application>(argc_, argv_);
    }
    void TearDown() override {
        // The driver's leaks stay attributable once the display is gone.
        PinLoadedLibraries();
        application_.reset();
    }

private:
    int argc_ = 1;
    char name_[20] = "facet_gl_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<Facet::Application> application_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new GlEnvironment);

}  // namespace
}  // namespace Nelo::testing
