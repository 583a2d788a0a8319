#pragma once
// kw_vireo without a display. Qt's X platform ends the process with an abort
// when it cannot connect to the display; the program looks first.

#include "core/string.h"

namespace Nelo::Kestrel {

// Before the application object is made: whether the X display that Qt will
// use (its last "-display" option, else $DISPLAY) can be opened. When it cannot,
// Qt is given its offscreen platform, so that the command line is still read
// and answered as with a display (-help, -version, a syntax error), and the
// line for the start is returned: "Cannot open the display: " and the
// display's name, or "DISPLAY is not set". Empty when the display opens, or
// when another platform than X was asked for ("-platform", the last one when
// given more than once, as Qt takes it; else $QT_QPA_PLATFORM). The options
// "-display" and their values are then taken off the command line, as Qt's X
// platform takes them, and an X platform asked for with the last "-platform"
// is rewritten to the offscreen one.
String MissingDisplay(int& argc, char** argv);

}  // namespace Nelo::Kestrel
