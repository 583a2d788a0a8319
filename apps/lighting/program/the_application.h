#pragma once
// The lighting application kw_vireo: one main window on the RIB scene named
// by the command line.

#include "facet/app/application.h"

namespace Nelo::Kestrel {

class TheApplication : public Facet::Application {
    Q_OBJECT

public:
    using Facet::Application::Application;

    // The parameter "rib" and the flag "full"; the program's name and version.
    void Declare();
    // The line that ends a start without a display (missing_display.h); the
    // command line is read first. Empty: the display is there.
    void SetMissingDisplay(const String& line) { missing_display_ = line; }

    // Opens the main window on the scene (full screen with "full") and runs
    // the event loop until the window is closed or the program quits; then
    // deletes the window, which ends its renderers, and returns the loop's
    // status. Failures of the open leave with nothing of the window left.
    int Main() override;

private:
    String missing_display_;
};

}  // namespace Nelo::Kestrel
