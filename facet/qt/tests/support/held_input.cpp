// Every test of a program that moves the pointer and types starts and ends
// with no mouse button and no key held. The X server keeps what xdotool
// pressed after xdotool has gone: a test that fails between a press and its
// release would otherwise leave the button down for every test after it,
// whose pointer then never enters their windows. Releasing what is not held
// makes the server send nothing.

#include <gtest/gtest.h>

#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo::testing {
namespace {

void ReleaseHeldInput() {
    // The buttons and keys these tests hold down.
    Xdotool({"mouseup", "1", "mouseup", "2", "mouseup", "3", "keyup", "alt", "shift", "ctrl", "super", "space", "F1",
             "d"});
}

class HeldInputReleaser : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ReleaseHeldInput(); }
    void OnTestEnd(const ::testing::TestInfo&) override { ReleaseHeldInput(); }
};

[[maybe_unused]] const bool registered =
    (::testing::UnitTest::GetInstance()->listeners().Append(new HeldInputReleaser), true);

}  // namespace
}  // namespace Nelo::testing
