#pragma once
// The two rich-text widgets of the help: the help window, which shows pages
// by URL ("help:///main"), and the key-help bubble that a window shows while
// F1 is held. Both take their pages and pictures from the default
// mime-source factory and style their HTML with a style sheet of their own.

#include <QtWidgets/QTextBrowser>

#include "core/string.h"

namespace Nelo::Facet {

class HelpBrowser : public QTextBrowser {
    Q_OBJECT

public:
    // A 600 x 800 top-level window "Help", neither shown nor given a page.
    HelpBrowser();
    ~HelpBrowser() override;

    // Shows the page, loading it anew also when it is the one shown.
    void SetUrl(const String& url);

    // Pages, links and pictures come from the default mime-source factory.
    QVariant loadResource(int type, const QUrl& name) override;
};

class HelpBubble : public QTextEdit {
    Q_OBJECT

public:
    // A read-only frameless 300 x 300 window at (300, 300) that stays on top,
    // not shown; the window that owns it sets its text, size and place.
    HelpBubble();
    ~HelpBubble() override;

    void SetText(const String& html);

    QVariant loadResource(int type, const QUrl& name) override;
};

// The style sheets, as CSS in the order of their tables.
String HelpBrowserStyleSheet();
String HelpBubbleStyleSheet();

}  // namespace Nelo::Facet
