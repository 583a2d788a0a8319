#include "facet/app/application.h"

#include <clocale>
#include <cstdlib>

#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>

#include "core/errors.h"
#include "facet/help/help_browser.h"
#include "facet/help/help_images.h"
#include "facet/qt/error_report.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {

// What must hold before Qt's application object is made: GL windows share one
// family of GLX contexts with the program's own.
void PrepareQt() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    setenv("QT_XCB_GL_INTEGRATION", "xcb_glx", 0);
}

// Stores the vector for Nelo::Application; Qt trims the stored count, which
// outlives the application as Qt needs, in place.
int& StoredCount(int argc, char** argv) {
    PrepareQt();
    Nelo::Application::SetArguments(argc, argv);
    return Nelo::Application::ArgumentCount();
}

// The program name alone, for the constructor without arguments.
int& ProgramNameCount() {
    PrepareQt();
    static int count;
    count = Nelo::Application::ArgumentValues() != nullptr && Nelo::Application::ArgumentCount() > 0 ? 1 : 0;
    return count;
}

// Qt sets the locale from the environment; files are written with a decimal point.
void AfterQt() {
    std::setlocale(LC_NUMERIC, "C");
    RegisterHelpImages();
}

}  // namespace

Application::Application(int argc, char** argv) : QApplication(StoredCount(argc, argv), argv), Nelo::Application() {
    AfterQt();
}

Application::Application()
    : QApplication(ProgramNameCount(), Nelo::Application::ArgumentValues()), Nelo::Application() {
    AfterQt();
}

Application::~Application() {
    DeleteChildrenOrDetach();
    help_browser_.Set(nullptr, true);
    splash_.Set(nullptr, true);
}

int Application::Main() { return exec(); }

Application* Application::Instance() {
    auto* application = dynamic_cast<Application*>(Nelo::Application::Global());
    if (application == nullptr) Error("%s", "This is not a Facet application");
    return application;
}

void Application::ShowHelp(const String& url) {
    if (help_browser_.IsNull()) {
        help_browser_.Set(new HelpBrowser, true);
        help_browser_->show();
    }
    HelpBrowser& browser = *help_browser_;
    browser.SetUrl(url);
    if (!browser.isVisible()) {
        // Shown where the user left it.
        browser.move(browser.pos());
        browser.show();
    }
    if (browser.isMinimized()) browser.showNormal();
    browser.raise();
}

void Application::CloseHelp() { help_browser_.Set(nullptr, true); }

void Application::ShowSplash(const String& path) {
    auto* label = new QLabel(nullptr, Qt::SplashScreen);
    splash_.Set(label, true);
    label->setPixmap(QPixmap(ToQString(path)));
    label->move(560, 430);
    label->show();
    processEvents(QEventLoop::AllEvents, 3000);
}

void Application::HideSplash() { splash_.Set(nullptr, true); }

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception& exception) {
        Facet::ReportError(exception);
    } catch (const std::exception& exception) {
        Facet::ReportError(exception);
    }
    return false;
}

}  // namespace Nelo::Facet
