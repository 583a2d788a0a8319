#pragma once
// Waiting for the test display, for every test program that opens it.

namespace Nelo::testing {

// Waits up to half a minute for the display named by DISPLAY to take a
// connection: on a loaded machine the shared X server now and then refuses
// one, and tries tell that from a missing display (which still fails later,
// where the test opens it).
void AwaitDisplay();

}  // namespace Nelo::testing
