#pragma once
// The one application object of a Facet program: at once the Qt application
// (event loop, widgets) and the program's Nelo::Application (command line,
// settings, run step). A program derives its application from it; the run
// step calls Main, which runs the Qt event loop. It owns the help browser,
// made on the first help request, and an optional splash picture.
//
// Qt takes its own options ("-display", "-style", "-qwindowtitle", ...) off
// the command line before Nelo::Application reads it. Numbers never follow
// the locale: LC_NUMERIC is "C" once the object exists. An exception that
// leaves an event handler or a slot is reported as "Error: " and its messages
// on standard error, and the program goes on.

#include <QtWidgets/QApplication>

#include "base/application.h"
#include "core/owned.h"
#include "core/string.h"

class QLabel;

namespace Nelo::Facet {

class HelpBrowser;

class Application : public QApplication, public Nelo::Application {
    Q_OBJECT

public:
    Application(int argc, char** argv);
    // Qt sees only the program name of the vector stored by
    // Nelo::Application::SetArguments; Nelo::Application sees all of it.
    Application();
    ~Application() override;

    // Runs the Qt event loop; the status given to quit or exit.
    int Main() override;

    // The Facet application of the process; raises "This is not a Facet
    // application" when the global application is none or another kind.
    static Application* Instance();

    // Shows the page in the help browser, which is made on first use, shown
    // again where it was when the user closed it, and raised.
    void ShowHelp(const String& url);
    // A frameless picture at (560, 430), painted before this returns. An
    // unreadable file gives an empty picture.
    void ShowSplash(const String& path);
    void HideSplash();

    // Delivers the event; keeps exceptions from crossing the event loop.
    bool notify(QObject* receiver, QEvent* event) override;

private slots:
    // Deletes the help browser; the next ShowHelp makes a new one.
    void CloseHelp();

private:
    OwnedPointer<QLabel> splash_{nullptr, true};
    OwnedPointer<HelpBrowser> help_browser_{nullptr, true};
};

}  // namespace Nelo::Facet
