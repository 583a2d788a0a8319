// Help sections to HTML, the help pictures, the registry of pages and
// pictures, and the two help widgets before they are shown.

#include <memory>

#include <gtest/gtest.h>

#include <QtCore/QUrl>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include "base/application.h"
#include "core/errors.h"
#include "facet/app/application.h"
#include "facet/help/help_base.h"
#include "facet/help/help_browser.h"
#include "facet/help/help_images.h"
#include "facet/help/mime_source_factory.h"
#include "facet/qt/qt_string.h"

// After GoogleTest and Qt, which have names that Xlib's macros would replace.
#include <X11/Xlib.h>

namespace Nelo {
namespace {
namespace help_test {

using Facet::HelpHtml;

// Feeds the lines to a SectionedText in order and renders them with HelpHtml at that level, sorted
// or in the order added.
String Html(std::initializer_list<const char*> lines, int level, bool sorted) {
    SectionedText sections;
    for (const char* line : lines) sections.Add(line);
    return HelpHtml(sections, level, sorted);
}

TEST(HelpHtmlTest, SectionsAndEntriesBecomeHeadingsParagraphsAndGaps) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> lines;
        int level;
        bool sorted;
        const char* html;
    };
    // At level 1 sections become h2 and named entries h3; leading digits and "_" followed by
    // digits are order prefixes and are dropped from headings.
    const Case cases[] = {
        {"nothing", {}, 1, false, ""},
        {"document window menus",
         {"File:_9:<code>Save</code>[S][S][S]", "File:_9:", "File:_9:<code>Quit</code>",
          "Workspace:_9:<code>Save Workspace 1</code>", "Workspace:_9:<code>Restore Workspace 1</code>"},
         1, false,
         "<h2>File</h2>\n<p><code>Save</code>&nbsp;&nbsp;&nbsp;</p>\n<h5>&nbsp;</h5><p><code>Quit</code></p>\n"
         "<h2>Workspace</h2>\n<p><code>Save Workspace 1</code></p>\n<p><code>Restore Workspace 1</code></p>\n"},
        {"a nameless first section has no gap, a later one has",
         {"plain", "Keys:Move:x", "_5:y"}, 1, false,
         "<p>plain</p>\n<h2>Keys</h2>\n<h3>Move</h3>\n<p>x</p>\n<br>\n<p>y</p>\n"},
        {"a nameless entry after the first has a gap",
         {"S:A:a", "S:_2:b", "S:_3:c"}, 1, false, "<h2>S</h2>\n<h3>A</h3>\n<p>a</p>\n<br>\n<p>b</p>\n<br>\n<p>c</p>\n"},
        {"a nameless first entry has none", {"S:_2:b", "S:A:a"}, 1, false, "<h2>S</h2>\n<p>b</p>\n<h3>A</h3>\n<p>a</p>\n"},
        {"digits at the start are order prefix", {"3D View:x"}, 1, false, "<h2>D View</h2>\n<p>x</p>\n"},
        {"creation order", {"_8Window:k:w", "7View:k:v", "Alpha:k:a"}, 1, false,
         "<h2>Window</h2>\n<h3>k</h3>\n<p>w</p>\n<h2>View</h2>\n<h3>k</h3>\n<p>v</p>\n"
         "<h2>Alpha</h2>\n<h3>k</h3>\n<p>a</p>\n"},
        {"sorted byte by byte: digits, capitals, then _", {"_8Window:k:w", "7View:k:v", "Alpha:k:a"}, 1, true,
         "<h2>View</h2>\n<h3>k</h3>\n<p>v</p>\n<h2>Alpha</h2>\n<h3>k</h3>\n<p>a</p>\n"
         "<h2>Window</h2>\n<h3>k</h3>\n<p>w</p>\n"},
        {"entries sorted too, their texts in the order added", {"S:_2b:1", "S:_1a:2", "S:_2b:3"}, 1, true,
         "<h2>S</h2>\n<h3>a</h3>\n<p>2</p>\n<h3>b</h3>\n<p>1</p>\n<p>3</p>\n"},
        {"level 2", {"Keys:Move:x"}, 2, false, "<h3>Keys</h3>\n<h4>Move</h4>\n<p>x</p>\n"},
        {"key help lines pass through", {"_1Keys:_9:</p><p>[T]<code>F1</code>"}, 1, true,
         "<h2>Keys</h2>\n<p></p><p>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<code>F1</code></p>\n"},
    };
    // Each case's description labels its failure.
    for (const Case& c : cases) EXPECT_EQ(Html(c.lines, c.level, c.sorted), c.html) << c.what;
}

TEST(HelpHtmlTest, MarkersBecomePicturesAndSpaces) {
    struct Case {
        const char* text;
        const char* replaced;
    };
    const Case cases[] = {
        {"[SHIFT]", "<img src=\"facet_base/key_shift.png\">"},
        {"[CTRL]", "<img src=\"facet_base/key_control.png\">"},
        {"[ALT]", "<img src=\"facet_base/key_alt.png\">"},
        {"[WINDOWS]", "<img src=\"facet_base/key_windows.png\">"},
        {"[LEFT]", "<img src=\"facet_base/mouse_left.png\">"},
        {"[MIDDLE]", "<img src=\"facet_base/mouse_middle.png\">"},
        {"[RIGHT]", "<img src=\"facet_base/mouse_right.png\">"},
        {"[NONE]", "<img src=\"facet_base/mouse.png\">"},
        {"[HS]", "<img src=\"facet_base/key_separator.png\">"},
        {"[S][S][S]", "&nbsp;&nbsp;&nbsp;"},
        {"[T]", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
        {"a[SHIFT][HS][LEFT] drag", "a<img src=\"facet_base/key_shift.png\"><img src=\"facet_base/key_separator.png\">"
                                    "<img src=\"facet_base/mouse_left.png\"> drag"},
        {"[SHIFT] and [SHIFT]", "<img src=\"facet_base/key_shift.png\"> and <img src=\"facet_base/key_shift.png\">"},
        {"[UNKNOWN] [s] [SHIFT", "[UNKNOWN] [s] [SHIFT"},
        {"[[S]]", "[&nbsp;]"},
    };
    // Each marker is checked on its own and through HelpHtml, which shows entry text gets the same
    // replacement inside its paragraph. Unknown, lower-case and unclosed markers pass through
    // unchanged; in "[[S]]" only the inner "[S]" is replaced.
    for (const Case& c : cases) {
        EXPECT_EQ(Facet::ReplaceHelpMarkers(c.text), c.replaced) << c.text;
        EXPECT_EQ(Html({c.text}, 1, false), String("<p>") + c.replaced + "</p>\n") << c.text;
    }
}

// Derives from HelpBase with nothing added, giving the test a concrete object of it.
class Help : public Facet::HelpBase {};

TEST(HelpBaseTest, MenusAreTheSectionsInCreationOrderAtLevelOne) {
    Help help;
    EXPECT_EQ(help.HelpText("menus"), "");
    for (const char* line : {"_8Window:k:w", "7View:k:v"}) help.HelpSections().Add(line);
    EXPECT_EQ(help.HelpText("menus"), HelpHtml(help.HelpSections(), 1, false));
    // Sorting byte by byte would put "7View" first, so "Window" leading shows creation order.
    EXPECT_EQ(help.HelpText("menus").substr(0, 16), "<h2>Window</h2>\n");
    // Only the exact topic "menus" gives text here; "Menus" with a capital gives nothing.
    for (const char* topic : {"keys", "main", "", "Menus"}) EXPECT_EQ(help.HelpText(topic), "") << topic;
}

// ---------------------------------------------------------------- pictures

const QImage* Picture(Facet::MimeSourceFactory& factory, const String& name) {
    // Null when nothing answers the name or the item is not an image, as for a text page.
    const QVariant* item = factory.Data(name);
    if (item == nullptr || item->typeId() != QMetaType::QImage) return nullptr;
    // Points into the QVariant held by the factory, so it needs no copy of the image.
    return static_cast<const QImage*>(item->constData());
}

TEST(HelpImagesTest, EveryPictureHasItsSizeWithAlphaAndDarkInkOnAClearGround) {
    struct Case {
        const char* name;
        int width;
        int height;
    };
    const Case cases[] = {
        {"facet_base/busy_1.png", 32, 32},       {"facet_base/busy_2.png", 32, 32},
        {"facet_base/busy_3.png", 32, 32},       {"facet_base/busy_4.png", 32, 32},
        {"facet_base/key_alt.png", 8, 13},       {"facet_base/key_control.png", 8, 13},
        {"facet_base/key_shift.png", 8, 13},     {"facet_base/key_windows.png", 8, 13},
        {"facet_base/key_separator.png", 2, 13}, {"facet_base/mouse.png", 17, 13},
        {"facet_base/mouse_left.png", 17, 13},   {"facet_base/mouse_middle.png", 17, 13},
        {"facet_base/mouse_right.png", 17, 13},
    };
    // Copies of the earlier pictures, so that each one can be checked against all those before it.
    std::vector<QImage> seen;
    for (const Case& c : cases) {
        const QImage* image = Picture(Facet::MimeSourceFactory::Default(), c.name);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->size(), QSize(c.width, c.height)) << c.name;
        EXPECT_EQ(image->depth(), 32) << c.name;
        EXPECT_TRUE(image->hasAlphaChannel()) << c.name;
        int clear = 0;
        int ink = 0;
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                const QColor pixel = image->pixelColor(x, y);
                if (pixel.alpha() == 0) {
                    ++clear;
                    continue;
                }
                ++ink;
                // Only the 13-pixel-high key and mouse pictures must have their ink from row 5
                // down and dark; the 32 x 32 busy pictures are not held to that.
                if (c.height == 13) {
                    EXPECT_GE(y, 5) << c.name << " the upper five rows are empty";
                    EXPECT_LT(pixel.lightness(), 64) << c.name;
                }
            }
        }
        EXPECT_GT(clear, 0) << c.name;
        // The 2 x 13 separator has no ink at all, only clear pixels, so in a line of pictures it
        // adds width alone.
        if (String(c.name) == "facet_base/key_separator.png") {
            EXPECT_EQ(ink, 0);
        } else {
            EXPECT_GT(ink, 0) << c.name;
        }
        for (const QImage& other : seen) EXPECT_NE(*image, other) << c.name << " looks like another picture";
        seen.push_back(*image);
    }
}

TEST(HelpImagesTest, AFilledButtonHasMoreInkThanItsOutline) {
    // Counts pixels that are not fully transparent; a missing picture counts as 0, because the
    // loop checks image first.
    auto ink = [](const char* name) {
        const QImage* image = Picture(Facet::MimeSourceFactory::Default(), name);
        int count = 0;
        for (int y = 0; image && y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x) count += qAlpha(image->pixel(x, y)) != 0;
        return count;
    };
    const int outline = ink("facet_base/mouse.png");
    // Each filled button is the outline picture plus 3 x 6 = 18 more inked pixels.
    for (const char* name : {"facet_base/mouse_left.png", "facet_base/mouse_middle.png", "facet_base/mouse_right.png"})
        EXPECT_EQ(ink(name), outline + 3 * 6) << name;  // each button's 3 x 6 inside
}

TEST(HelpImagesTest, APictureIsDecodedOnceAndNamesOutsideTheTableGiveNull) {
    // A collection of its own, not the one registered with the default factory, so nothing is
    // stored in it yet.
    Facet::MimeSourceFactory_facet_base collection;
    EXPECT_EQ(collection.Stored("facet_base/key_alt.png"), nullptr);
    const QVariant* first = collection.Data("facet_base/key_alt.png");
    ASSERT_NE(first, nullptr);
    // The first request stored the decoded picture; a second request returns the same pointer and
    // decodes nothing.
    EXPECT_EQ(collection.Stored("facet_base/key_alt.png"), first);
    EXPECT_EQ(collection.Data("facet_base/key_alt.png"), first);
    // This collection has no added factories and compares names exactly, so a name without its
    // folder, without its extension, in another case, or a page name gives null.
    for (const char* name : {"", "key_alt.png", "facet_base/key_alt", "facet_base/KEY_ALT.PNG", "help:///main"})
        EXPECT_EQ(collection.Data(name), nullptr) << name;
}

// ---------------------------------------------------------------- registry

QString Text(const String& name) {
    const QVariant* item = Facet::MimeSourceFactory::Default().Data(name);
    // "(none)" stands for no item, so the tests can compare plain strings.
    return item ? item->toString() : QStringLiteral("(none)");
}

TEST(MimeSourceRegistryTest, PagesComeFromTheSourcesInTheOrderTheyWereMade) {
    auto first = std::make_unique<Facet::TextMimeSource>();
    Facet::TextMimeSource second;
    first->SetText("help:///panel/view/main", "first");
    second.SetText("help:///panel/view/main", "second");
    second.SetText("help:///panel/view/keys", "keys");
    // Both sources hold the page; the one made first was added to the default factory first and
    // answers.
    EXPECT_EQ(Text("help:///panel/view/main"), "first");
    EXPECT_EQ(Text("help:///panel/view/keys"), "keys");
    EXPECT_EQ(Text("help:///nothing"), "(none)");
    // The help pictures come before every page source.
    first->SetText("facet_base/key_alt.png", "not a picture");
    EXPECT_NE(Picture(Facet::MimeSourceFactory::Default(), "facet_base/key_alt.png"), nullptr);
    // Deleting the first source removes it from the default factory, so the second now answers.
    first.reset();
    EXPECT_EQ(Text("help:///panel/view/main"), "second");
}

TEST(MimeSourceRegistryTest, APageStoredAgainReplacesWhatLaterRequestsGet) {
    Facet::TextMimeSource source;
    source.SetText("help:///main", "old");
    EXPECT_EQ(Text("help:///main"), "old");
    source.SetText("help:///main", "new");
    EXPECT_EQ(Text("help:///main"), "new");
    source.SetText("help:///other", "other");  // not served yet: only stored
    // Storing a page that has not been served yet only records it; Stored stays null until Data
    // converts it.
    EXPECT_EQ(source.Stored("help:///other"), nullptr);
    EXPECT_EQ(Text("help:///other"), "other");
}

TEST(MimeSourceRegistryTest, ResolvedUrlsFindTheNameThatEndsTheirPath) {
    Facet::TextMimeSource source;
    source.SetText("help:///main", "main page");
    source.SetText("help:///panel/view/keys", "keys page");
    struct Case {
        const char* url;
        const char* found;  // "image", a text, or "" for nothing
    };
    const Case cases[] = {
        {"help:///main", "main page"},
        {"help:///panel/view/keys", "keys page"},
        {"facet_base/key_alt.png", "image"},
        {"help:///facet_base/key_alt.png", "image"},
        {"help:///panel/view/facet_base/mouse.png", "image"},
        {"help:///panel/view/nothing.png", ""},
        {"help:///nothing", ""},
    };
    for (const Case& c : cases) {
        const QVariant found = Facet::LoadNamedResource(QUrl(QString::fromUtf8(c.url)));
        if (String(c.found) == "image") {
            EXPECT_EQ(found.typeId(), QMetaType::QImage) << c.url;
        } else if (String(c.found).empty()) {
            EXPECT_FALSE(found.isValid()) << c.url;
        } else {
            EXPECT_EQ(found.toString(), QString::fromUtf8(c.found)) << c.url;
        }
    }
}

// ---------------------------------------------------------------- widgets

// The blocks of the document with their text.
std::vector<QTextBlock> Blocks(const QTextDocument& document) {
    std::vector<QTextBlock> blocks;
    // Walks the document's blocks from the first until the invalid block after the last.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) blocks.push_back(block);
    return blocks;
}

QTextCharFormat FormatOf(const QTextBlock& block, const QString& text) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        // The format of the first fragment whose text contains the given text.
        if (it.fragment().text().contains(text)) return it.fragment().charFormat();
    }
    // Records a failure without stopping the test and gives an empty format, so the checks that
    // follow fail instead of crashing.
    ADD_FAILURE() << "no fragment " << text.toStdString();
    return {};
}

TEST(HelpBrowserTest, IsATopLevelHelpWindowThatStylesItsTags) {
    Facet::HelpBrowser browser;
    EXPECT_TRUE(browser.isWindow());
    EXPECT_FALSE(browser.isVisible());
    EXPECT_EQ(browser.windowTitle(), "Help");
    EXPECT_EQ(browser.size(), QSize(600, 800));
    EXPECT_EQ(browser.tabStopDistance(), 100);
    EXPECT_EQ(browser.palette().color(QPalette::Base), QColor(220, 220, 220));
    EXPECT_STREQ(browser.metaObject()->className(), "Nelo::Facet::HelpBrowser");

    // The table below is indexed by block position, so these six tags must stay in this order: h1,
    // h2, h3, p, h5, pre.
    browser.setHtml("<h1>One</h1><h2>Two</h2><h3>Three</h3><p>para <code>code</code></p><h5>&nbsp;</h5><pre>pre</pre>");
    const std::vector<QTextBlock> blocks = Blocks(*browser.document());
    ASSERT_GE(blocks.size(), 6u);
    struct Case {
        const char* text;
        QColor colour;
        int bottom, top, left;
        double points;
    };
    // The h5 holding only &nbsp; becomes a single no-break space at 1 point, a thin gap; pre is
    // the one block with top and bottom margins.
    const Case cases[] = {
        {"One", QColor(64, 32, 192), 0, 20, 20, 12},  {"Two", QColor(0, 32, 192), 0, 4, 40, 10},
        {"Three", QColor(0, 24, 128), 0, 2, 60, 8},   {"para", QColor(64, 64, 64), 0, 0, 60, 8},
        {"\u00a0", QColor(0, 24, 128), 0, 0, 60, 1}, {"pre", QColor(32, 32, 64), 3, 3, 90, 8},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QTextBlockFormat block = blocks[i].blockFormat();
        EXPECT_EQ(block.bottomMargin(), c.bottom) << c.text;
        EXPECT_EQ(block.topMargin(), c.top) << c.text;
        EXPECT_EQ(block.leftMargin(), c.left) << c.text;
        const QTextCharFormat format = FormatOf(blocks[i], QString::fromUtf8(c.text));
        EXPECT_EQ(format.foreground().color(), c.colour) << c.text;
        EXPECT_EQ(format.fontPointSize(), c.points) << c.text;
    }
    EXPECT_EQ(blocks[3].blockFormat().textIndent(), 0);
    const QTextCharFormat code = FormatOf(blocks[3], "code");
    EXPECT_EQ(code.foreground().color(), QColor(0, 96, 0));
    // The code tag inside a paragraph gets its own colour, weight, family and size from the style
    // sheet.
    EXPECT_EQ(code.fontWeight(), QFont::Black);
    EXPECT_EQ(code.fontFamilies().toStringList(), QStringList{"sans"});
    EXPECT_EQ(code.fontPointSize(), 8);
}

TEST(HelpBrowserTest, ShowsPagesFromTheRegistryAndReloadsAPageStoredAgain) {
    Facet::TextMimeSource source;
    source.SetText("help:///main", "<h2>Keys</h2><p>first <img src=\"facet_base/key_alt.png\"></p>");
    source.SetText("help:///other", "<p>other page</p>");
    Facet::HelpBrowser browser;
    // SetUrl loads the page through loadResource, and so through the default factory.
    browser.SetUrl("help:///main");
    EXPECT_TRUE(browser.toPlainText().contains("first"));
    // The picture named in the page was loaded into the document's resources by the same route.
    const QVariant picture = browser.document()->resource(QTextDocument::ImageResource, QUrl("facet_base/key_alt.png"));
    EXPECT_EQ(picture.typeId(), QMetaType::QImage);
    browser.SetUrl("help:///other");
    EXPECT_EQ(browser.toPlainText(), "other page");
    // SetText refreshes the page that has been served, and SetUrl of the URL already shown loads
    // it anew, so the new text appears.
    source.SetText("help:///other", "<p>other page again</p>");
    browser.SetUrl("help:///other");
    EXPECT_EQ(browser.toPlainText(), "other page again");
    browser.SetUrl("help:///nothing");
    // An unknown page leaves the browser empty.
    EXPECT_EQ(browser.toPlainText(), "");
}

TEST(HelpBubbleTest, BeforeItsTextIsAnUnmappedFramelessSquareAtThreeHundred) {
    Facet::HelpBubble bubble;
    EXPECT_TRUE(bubble.isWindow());
    EXPECT_FALSE(bubble.isVisible());
    EXPECT_EQ(bubble.geometry(), QRect(300, 300, 300, 300));
    for (Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint})
        EXPECT_TRUE(bubble.windowFlags() & flag) << flag;
    EXPECT_TRUE(bubble.isReadOnly());
    EXPECT_EQ(bubble.frameShape(), QFrame::Box);
    EXPECT_EQ(bubble.frameShadow(), QFrame::Plain);
    EXPECT_EQ(bubble.lineWidth(), 1);
    EXPECT_EQ(bubble.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(bubble.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(bubble.palette().color(QPalette::Base), QColor(160, 204, 211));
    EXPECT_STREQ(bubble.metaObject()->className(), "Nelo::Facet::HelpBubble");

    // As the X server has it.
    const auto window = static_cast<Window>(bubble.winId());
    QApplication::sync();
    // A connection of its own, independent of Qt's, opened on the display the environment names.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    // The connection is closed before the checks; the attributes were already copied into the
    // struct.
    XCloseDisplay(display);
    // Never shown, so the window exists on the server but is not mapped.
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    EXPECT_EQ(attributes.x, 300);
    EXPECT_EQ(attributes.y, 300);
    EXPECT_EQ(attributes.width, 300);
    EXPECT_EQ(attributes.height, 300);
}

TEST(HelpBubbleTest, TakesHtmlWithPicturesAndItsOwnStyles) {
    Facet::HelpBubble bubble;
    // Level 0 and sorted: "Keys" becomes the first block, the entry's text the second, and the
    // "[SHIFT]" marker a picture.
    bubble.SetText(Html({"Keys:_9:<code>F1</code>[SHIFT]"}, 0, true));
    const std::vector<QTextBlock> blocks = Blocks(*bubble.document());
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].text(), "Keys");
    EXPECT_EQ(blocks[0].blockFormat().leftMargin(), 0);
    EXPECT_EQ(blocks[0].blockFormat().topMargin(), 4);
    EXPECT_EQ(FormatOf(blocks[0], "Keys").fontPointSize(), 10);
    EXPECT_EQ(blocks[1].blockFormat().leftMargin(), 12);
    EXPECT_EQ(FormatOf(blocks[1], "F1").fontWeight(), QFont::Black);
    // The picture that the marker became was found through the default factory.
    const QVariant picture = bubble.document()->resource(QTextDocument::ImageResource, QUrl("facet_base/key_shift.png"));
    EXPECT_EQ(picture.typeId(), QMetaType::QImage);
}

// ---------------------------------------------------------------- instance

TEST(FacetApplicationInstanceTest, FailsUnlessTheApplicationIsAFacetOne) {
    // Gives the message of the Exception that Instance throws, or "no error" when nothing was
    // thrown.
    auto message = [] {
        try {
            Facet::Application::Instance();
        } catch (const Exception& exception) {
            return exception.Message();
        }
        return String("no error");
    };
    // Starts with no global application at all.
    ASSERT_EQ(Application::Global(), nullptr);
    EXPECT_EQ(message(), "This is not a Facet application");
    Strings words;
    // A plain Application exists now, and Instance still refuses it.
    Application plain("plain", words);
    EXPECT_EQ(message(), "This is not a Facet application");
}

}  // namespace help_test
}  // namespace
}  // namespace Nelo
