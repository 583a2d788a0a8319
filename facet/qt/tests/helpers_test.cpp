// The shell's shared Qt helpers: texts, connections by member text, the error
// report and the paint guard.

#include <stdexcept>

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include "facet/qt/connect.h"
#include "facet/qt/error_report.h"
#include "facet/qt/paint_guard.h"
#include "facet/qt/qt_string.h"

namespace Nelo {
namespace {

using Facet::FromQString;
using Facet::ToQString;

// Each text goes to Qt and back: the UTF-16 length checks the decoding, and the round trip must
// give back the same bytes.
TEST(QtStringTest, TextsSurviveBothConversions) {
    struct Case {
        const char* utf8;
        int characters;  // as Qt counts them, in UTF-16 units
    };
    // A character outside the basic plane counts twice, so "key " with 4, the pair with 2 and "
    // light" with 6 make 12.
    const Case cases[] = {
        {"", 0},
        {"plain ascii", 11},
        {"Gr\xc3\xbc\xc3\x9f" "e", 5},               // German letters
        {"\xe5\x85\x89", 1},                         // a CJK character
        {"key \xf0\x9f\x94\xa6 light", 12},          // outside the basic plane: a pair
        {"tab\tand\nline", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const QString converted = ToQString(c.utf8);
        EXPECT_EQ(converted.size(), c.characters);
        EXPECT_EQ(FromQString(converted), String(c.utf8));
    }
    // Checked against Qt's own decoding of the same letters, not only against the length.
    EXPECT_EQ(ToQString("Gr\xc3\xbc\xc3\x9f" "e"), QString::fromUtf8("Grüße"));
    EXPECT_EQ(FromQString(QStringLiteral("Lumi\u00e8re")), String("Lumi\xc3\xa8re"));
}

// A String built with an explicit length of 3 keeps its null byte, and so must both conversions.
TEST(QtStringTest, EmbeddedNullsArePartOfTheText) {
    const String text("a\0b", 3);
    EXPECT_EQ(ToQString(text).size(), 3);
    EXPECT_EQ(FromQString(ToQString(text)), text);
}

// Serves as both sender and receiver: Save counts and Take keeps what arrives, while Changed and
// Text are the signals to connect.
class Receiver : public QObject {
    Q_OBJECT

public:
    int saved = 0;
    int changed = 0;
    String last;

public Q_SLOTS:
    void Save() { ++saved; }
    void Take(const String& text) { last = text; }

Q_SIGNALS:
    void Changed();
    void Text(const String& text);
};

TEST(ConnectMemberTest, MemberTextsConnectOrReportFailure) {
    struct Case {
        const char* signal;
        const char* member;
        bool connects;
    };
    // The leading 2 or 1 is the prefix that SIGNAL and SLOT put on a signature. The spaced "const
    // String &" still connects, and a signal may feed another signal.
    const Case cases[] = {
        {"2Changed()", "1Save()", true},
        {"2Changed()", "2Text(const String&)", false},  // arguments do not fit
        {"2Text(const String &)", "1Take(const String&)", true},
        {"2Text(const String&)", "1Save()", true},       // a slot may take fewer
        {"2Changed()", "1Svae()", false},                // misspelt slot
        {"2Chagned()", "1Save()", false},                // misspelt signal
        {"2Changed()", "Save()", false},                 // no prefix
        {"1Changed()", "1Save()", false},                // slot prefix on the signal
        {"2Changed()", "2Changed()", true},              // signal to signal
    };
    // Fresh objects for each case, so no earlier connection can make a later one succeed or fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.signal << " -> " << c.member);
        Receiver sender;
        Receiver receiver;
        EXPECT_EQ(Facet::ConnectMember(&sender, c.signal, &receiver, c.member), c.connects);
    }
}

TEST(ConnectMemberTest, ConnectedSlotsAreReachedAndDisconnectedOnesNot) {
    Receiver sender;
    Receiver receiver;
    // ASSERT stops the test here if a connection fails, before the emits are counted.
    ASSERT_TRUE(Facet::ConnectMember(&sender, "2Changed()", &receiver, "1Save()"));
    ASSERT_TRUE(Facet::ConnectMember(&sender, "2Text(const String&)", &receiver, "1Take(const String&)"));
    Q_EMIT sender.Changed();
    Q_EMIT sender.Text("\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(receiver.saved, 1);
    EXPECT_EQ(receiver.last, "\xc3\xa9t\xc3\xa9");

    EXPECT_TRUE(Facet::DisconnectMember(&sender, "2Changed()", &receiver, "1Save()"));
    // A second disconnect finds nothing left to remove and gives false.
    EXPECT_FALSE(Facet::DisconnectMember(&sender, "2Changed()", &receiver, "1Save()"));
    Q_EMIT sender.Changed();
    // Still 1: the disconnected slot was not reached.
    EXPECT_EQ(receiver.saved, 1);
}

// Each null is refused by the wrapper itself; one null is enough for false.
TEST(ConnectMemberTest, MissingObjectsOrTextsMakeNoConnection) {
    Receiver object;
    EXPECT_FALSE(Facet::ConnectMember(nullptr, "2Changed()", &object, "1Save()"));
    EXPECT_FALSE(Facet::ConnectMember(&object, "2Changed()", nullptr, "1Save()"));
    EXPECT_FALSE(Facet::ConnectMember(&object, nullptr, &object, "1Save()"));
    EXPECT_FALSE(Facet::ConnectMember(&object, "2Changed()", &object, nullptr));
    EXPECT_FALSE(Facet::DisconnectMember(&object, "2Changed()", nullptr, "1Save()"));
}

// The first message goes to the constructor and the rest go to AddMessage in order, so the list
// must hold at least one message.
Exception Messages(std::initializer_list<const char*> messages) {
    Exception exception(*messages.begin());
    for (auto it = messages.begin() + 1; it != messages.end(); ++it) exception.AddMessage(*it);
    return exception;
}

// One message gives the prefix line alone; three give the prefix line and then two lines of their
// own.
TEST(ErrorReportTest, MessagesFollowThePrefixInTheRunStepsLayout) {
    struct Case {
        Exception exception;
        const char* expected;
    };
    const Case cases[] = {
        {Messages({"Key not found (x)"}), "Error: Key not found (x)\n"},
        {Messages({"Could not open input stream: /a", "while loading", "scene"}),
         "Error: Could not open input stream: /a\nwhile loading\nscene\n"},
        {Messages({"100% %s %n"}), "Error: 100% %s %n\n"},  // texts, never formats
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        Facet::ReportError(c.exception);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
    }
    ::testing::internal::CaptureStderr();
    // A standard exception gives its what() as the single message.
    Facet::ReportError(std::runtime_error("bad_alloc-like"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: bad_alloc-like\n");
}

// Paints red, then raises when told to; paints green when not.
class FailingWidget : public QWidget {
public:
    // How many paints still raise; 1 makes only the first paint fail.
    int failures_left = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        // The red fill comes before the raise, so a failed frame shows red and a complete one
        // shows green.
        Facet::PaintGuarded([this] {
            QPainter painter(this);
            painter.fillRect(rect(), Qt::red);
            if (failures_left > 0) {
                --failures_left;
                // Error raises an Exception, which PaintGuarded catches and reports.
                Error("Paint failed: %s", "no scene");
            }
            painter.fillRect(rect(), Qt::green);
        });
    }
};

TEST(PaintGuardTest, AFailedPaintIsReportedAndTheNextOneDraws) {
    FailingWidget widget;
    widget.resize(20, 10);
    ::testing::internal::CaptureStderr();
    // grab paints the widget into a pixmap through paintEvent, so the first failure happens here.
    const QImage failed = widget.grab().toImage();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Paint failed: no scene\n");
    EXPECT_EQ(failed.pixelColor(5, 5), QColor(Qt::red));  // the frame ended where it failed

    ::testing::internal::CaptureStderr();
    // failures_left is now 0, so this paint runs to its end and writes nothing to standard error.
    const QImage next = widget.grab().toImage();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(next.pixelColor(5, 5), QColor(Qt::green));
}

TEST(PaintGuardTest, StandardExceptionsAreCaughtAndTheResultTells) {
    ::testing::internal::CaptureStderr();
    // A std::exception that is not an Exception reaches the second handler, and the guard returns
    // false.
    EXPECT_FALSE(Facet::PaintGuarded([] { throw std::out_of_range("index 7"); }));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: index 7\n");
    int ran = 0;
    // A body that returns normally gives true, having run once.
    EXPECT_TRUE(Facet::PaintGuarded([&ran] { ++ran; }));
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace Nelo

#include "helpers_test.moc"
