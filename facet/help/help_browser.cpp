/*
 * Builds CSS from per-tag style tables and sets up two Qt rich-text help widgets: a browser window
 * that shows pages by URL, and a frameless, always-on-top bubble that takes HTML directly. Each
 * widget gets a paper colour, a tab stop and its table's sheet as the document default. Both
 * resolve page and image names through LoadNamedResource.
 */
#include "facet/help/help_browser.h"

#include <utility>

#include <QtCore/QUrl>
#include <QtGui/QPalette>

#include "facet/help/mime_source_factory.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {

// A StyleItem field holding -1 writes no CSS property, so -1 itself can never be emitted as a
// value.
constexpr int UNCHANGED = -1;

// One tag of a style sheet: colour as red, green, blue; margins in pixels;
// font size in points. UNCHANGED (or a null family) keeps Qt's default.
struct StyleItem {
    const char* tag;
    int colour[3];
    int margin_bottom;
    int margin_top;
    int margin_left;
    int first_line;
    const char* family;
    int weight;  // CSS weight
    int size;
};

constexpr int BLACK_WEIGHT = 900;  // Qt's heaviest weight

// Line breaks take no style in Qt's rich text: "br" has no entry.
constexpr StyleItem browser_style[] = {
    {"p", {64, 64, 64}, 0, 0, 60, 0, nullptr, UNCHANGED, 8},
    {"h1", {64, 32, 192}, 0, 20, 20, UNCHANGED, nullptr, UNCHANGED, 12},
    {"h2", {0, 32, 192}, 0, 4, 40, UNCHANGED, nullptr, UNCHANGED, 10},
    {"h3", {0, 24, 128}, 0, 2, 60, UNCHANGED, nullptr, UNCHANGED, 8},
    {"h5", {0, 24, 128}, 0, 0, 60, UNCHANGED, nullptr, UNCHANGED, 1},
    {"code", {0, 96, 0}, UNCHANGED, UNCHANGED, UNCHANGED, UNCHANGED, "sans", BLACK_WEIGHT, 8},
    {"pre", {32, 32, 64}, 3, 3, 90, 0, nullptr, UNCHANGED, 8},
};

// Only four tags are styled in the bubble; other tags in its text keep Qt's defaults.
constexpr StyleItem bubble_style[] = {
    {"p", {64, 64, 64}, 0, 0, 12, 0, nullptr, UNCHANGED, 8},
    {"h1", {0, 32, 192}, 0, 4, 0, UNCHANGED, nullptr, UNCHANGED, 10},
    {"h2", {0, 24, 128}, 0, 2, 12, UNCHANGED, nullptr, UNCHANGED, 8},
    {"code", {0, 96, 0}, UNCHANGED, UNCHANGED, UNCHANGED, UNCHANGED, "sans", BLACK_WEIGHT, 8},
};

template <std::size_t N>
String StyleSheet(const StyleItem (&items)[N]) {
    String css;
    for (const StyleItem& item : items) {
        css += String(item.tag) + " {";
        // Each channel becomes two hex digits, so {64, 32, 192} gives " color: #4020c0;".
        css += Format(" color: #%02x%02x%02x;", item.colour[0], item.colour[1], item.colour[2]);
        const std::pair<const char*, int> lengths[] = {{"margin-bottom", item.margin_bottom},
                                                       {"margin-top", item.margin_top},
                                                       {"margin-left", item.margin_left},
                                                       {"text-indent", item.first_line}};
        for (const auto& [property, value] : lengths) {
            // Lengths are written in pixels and only when set, so the browser's p row yields "p {
            // color: #404040; margin-bottom: 0px; margin-top: 0px; margin-left: 60px; text-indent:
            // 0px; font-size: 8pt; }".
            if (value != UNCHANGED) css += Format(" %s: %dpx;", property, value);
        }
        if (item.family) css += Format(" font-family: %s;", item.family);
        if (item.weight != UNCHANGED) css += Format(" font-weight: %d;", item.weight);
        if (item.size != UNCHANGED) css += Format(" font-size: %dpt;", item.size);
        css += " }\n";
    }
    return css;
}

// Only the Base brush, the text area's background, changes; the other palette roles stay as they
// were.
void SetPaper(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setBrush(QPalette::Base, QBrush(colour, Qt::SolidPattern));
    widget.setPalette(palette);
}

// Tab width in pixels, shared by the browser and the bubble.
constexpr int TAB_STOP = 100;

}  // namespace

String HelpBrowserStyleSheet() { return StyleSheet(browser_style); }

String HelpBubbleStyleSheet() { return StyleSheet(bubble_style); }

// ---------------------------------------------------------------- browser

HelpBrowser::HelpBrowser() : QTextBrowser(nullptr) {
    setWindowTitle(QStringLiteral("Help"));
    resize(600, 800);
    setTabStopDistance(TAB_STOP);
    SetPaper(*this, QColor(220, 220, 220));
    // Qt applies a default style sheet only to HTML set after it, so this must come before any
    // page is shown.
    document()->setDefaultStyleSheet(ToQString(HelpBrowserStyleSheet()));
}

HelpBrowser::~HelpBrowser() = default;

void HelpBrowser::SetUrl(const String& url) {
    const QUrl page(ToQString(url));
    // The owners store a page anew before they show it.
    if (source() == page) {
        // Qt's setSource skips loading when the URL is unchanged, so reload() reads the newly
        // stored page through loadResource again.
        reload();
    } else {
        setSource(page);
    }
}

// Qt calls this for the page and for each image it names, such as the marker pictures; the
// resource type is ignored.
QVariant HelpBrowser::loadResource(int, const QUrl& name) { return LoadNamedResource(name); }

// ---------------------------------------------------------------- bubble

HelpBubble::HelpBubble() : QTextEdit(nullptr) {
    // With no parent and Qt::Window the bubble is top-level; the hints drop its frame and keep it
    // above other windows.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    move(300, 300);
    resize(300, 300);
    setReadOnly(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    document()->setDocumentMargin(2);
    setTabStopDistance(TAB_STOP);
    SetPaper(*this, QColor(160, 204, 211));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDefaultStyleSheet(ToQString(HelpBubbleStyleSheet()));
}

HelpBubble::~HelpBubble() = default;

void HelpBubble::SetText(const String& html) { setHtml(ToQString(html)); }

QVariant HelpBubble::loadResource(int, const QUrl& name) { return LoadNamedResource(name); }

}  // namespace Nelo::Facet
