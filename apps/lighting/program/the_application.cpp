#include "apps/lighting/program/the_application.h"

#include <cstdio>
#include <memory>

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include "apps/lighting/program/about_picture.h"
#include "apps/lighting/program/document_window.h"
#include "base/build_info.h"
#include "facet/data/data_system.h"

namespace Nelo::Kestrel {
namespace {

// Quits the event loop once the watched window has been closed, whatever
// other windows (help, floating panels) are still open.
class QuitOnClose : public QObject {
public:
    explicit QuitOnClose(QWidget* window) : window_(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The close may still be refused: look once it has been handled.
        if (watched == window_ && event->type() == QEvent::Close)
            QTimer::singleShot(0, this, [this] {
                if (window_ && !window_->isVisible()) QCoreApplication::quit();
            });
        return false;
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

void TheApplication::Declare() {
    AddParameter("rib", "", REQUIRED);
    AddFlag("full", "open window full screen", "", "");
    SetName("kw_vireo");
    SetVersion("0.6.0." + BuildRevision());
}

int TheApplication::Main() {
    if (!missing_display_.empty()) {
        std::fprintf(stderr, "%s\n", missing_display_.c_str());
        return 1;
    }
    StoreAboutPicture();
    const bool full = IsSetting("full");
    const String rib = Parameter("rib");
    const Location location = LocationFromUrl(rib);
    // Deleted before the application object: its renderers end with it.
    auto window = std::make_unique<DocumentWindow>(full, this, location);
    setQuitOnLastWindowClosed(false);
    QuitOnClose quit(window.get());
    if (full) {
        // Also where no window manager takes the full-screen request.
        window->setGeometry(window->screen()->geometry());
        window->showFullScreen();
    } else {
        window->show();
    }
    const int status = exec();
    window.reset();
    return status;
}

}  // namespace Nelo::Kestrel
