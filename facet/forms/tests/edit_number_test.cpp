// The number, line, vector and matrix editors: silent setters, changes only
// when real, float before int, clamping, commits and size hints.

#include <cfloat>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QFocusEvent>
#include <QtGui/QPalette>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "facet/forms/edit_line.h"
#include "facet/forms/edit_matrix.h"
#include "facet/forms/edit_number.h"
#include "facet/forms/edit_vector.h"
#include "core/tests/scratch_directory.h"
#include "facet/forms/tests/support/value_signals.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {
namespace edit_number_test {

// A default Range clamps nothing, as its ClampToRange cases show.
constexpr Range<float> NO_BOUNDS{};

using Emitted = testing::ValueSignals<EditNumber>;

std::string TextOf(const QLineEdit& field) { return FromQString(field.text()); }

// Replaces the text through key events rather than setText, so the field sees a user edit.
// Select-all followed by one backspace empties it first.
void Retype(QLineEdit& field, const char* text) {
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, text);
}

// Sends a synthetic focus-out event. The reason matters because the field ignores
// PopupFocusReason, as one test shows.
void LoseFocus(QWidget& widget, Qt::FocusReason reason = Qt::TabFocusReason) {
    QFocusEvent event(QEvent::FocusOut, reason);
    QApplication::sendEvent(&widget, &event);
}

// A format is kept only if it has exactly one floating conversion. That conversion may have flags,
// plus a width and a precision of at most three digits each, with literal %% around it. Anything
// else falls back to %.3f, including length modifiers, * arguments, positional $ and a width of
// 1000. So %999.999f is kept while %1000f is not.
TEST(NumberFormatTest, OnlyOneFloatConversionIsTakenAsAFormat) {
    const struct {
        const char* format;
        const char* checked;
    } cases[] = {
        {"%.3f", "%.3f"},           {"%.9g", "%.9g"},         {"%5.2f%%", "%5.2f%%"},
        {"x = %+08.2e m", "x = %+08.2e m"}, {"%#a", "%#a"},   {"%G", "%G"},
        {"%s", "%.3f"},             {"%n", "%.3f"},           {"%d", "%.3f"},
        {"%f %f", "%.3f"},          {"", "%.3f"},             {"100%", "%.3f"},
        {"%%", "%.3f"},             {"%.3lf", "%.3f"},        {"%Lf", "%.3f"},
        {"%*f", "%.3f"},            {"%.*f", "%.3f"},         {"%1000f", "%.3f"},
        {"%.1000f", "%.3f"},        {"%999.999f", "%999.999f"}, {"%1$f", "%.3f"},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckedNumberFormat(c.format), c.checked) << c.format;
}

TEST(NumberFormatTest, AFieldWithAnUnsafeFormatShowsTheDefaultFormat) {
    for (const char* format : {"%s", "%n", "%s%s%s%n", "%d"}) {
        // The arguments, as these tests use them, are: parent, continuous, value, integer, format.
        EditNumber field({}, false, 1.5f, false, format);
        EXPECT_EQ(TextOf(field), "1.500") << format;
        EXPECT_EQ(field.NumberFormat(), "%.3f");
        // The fallback format also holds for later values, not only for the first text.
        field.SetValue(2.25f);
        EXPECT_EQ(TextOf(field), "2.250") << format;
    }
}

TEST(ClampToRangeTest, ClosedAndPartlyOpenRanges) {
    const struct {
        Range<float> range;
        float value, expected;
    } cases[] = {
        {{0, 1}, -1, 0},          {{0, 1}, 5, 1},           {{0, 1}, 0.5f, 0.5f},
        {{FLT_MAX, 5}, 9, 5},     {{FLT_MAX, 5}, -1e30f, -1e30f},  // upper bound only
        {{2, -FLT_MAX}, 1, 2},    {{2, -FLT_MAX}, 1e30f, 1e30f},  // lower bound only
        {{5, 2}, 3, 5},           {{5, 2}, 100, 100},               // minimum above maximum: lower only
        {NO_BOUNDS, -1e30f, -1e30f}, {NO_BOUNDS, 7, 7},
    };
    // Worked case: in {5, 2} the minimum lies above the maximum, so 3 rises to 5 but 100 stays as
    // it is.
    for (const auto& c : cases)
        EXPECT_EQ(ClampToRange(c.value, c.range), c.expected) << c.range.min << ".." << c.range.max << " " << c.value;
}

TEST(EditNumberTest, ReturnCommitsTheClampedNumberAndClearsTheMarker) {
    EditNumber field({}, false, 0, false, "%.3f");
    field.SetBounds({0, 1});
    const QColor base = field.palette().color(QPalette::Base);
    Emitted emitted(field);
    // Typing 5 over 0 marks the field and paints its base yellow, but nothing is emitted until a
    // commit.
    Retype(field, "5");
    EXPECT_TRUE(field.Edited());
    EXPECT_EQ(field.palette().color(QPalette::Base), QColor(255, 255, 0));
    // Samples a pixel near the right edge, to check that the yellow is actually painted and not
    // only set in the palette.
    EXPECT_EQ(field.grab().toImage().pixel(field.width() - 4, field.height() / 2), QColor(255, 255, 0).rgb());
    EXPECT_TRUE(emitted.log.empty());
    // Return clamps 5 to the bound 1, emits the float before the int, rewrites the text in the
    // format and restores the base colour.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.Value(), 1);
    EXPECT_EQ(emitted.log, (std::vector<std::string>{"f:1", "i:1"}));
    EXPECT_EQ(TextOf(field), "1.000");
    EXPECT_FALSE(field.Edited());
    EXPECT_EQ(field.palette().color(QPalette::Base), base);
}

TEST(EditNumberTest, FocusLossRewritesTheTextWithoutASignalWhenTheNumberStays) {
    EditNumber field({}, false, 1, false, "%.3f");
    field.SetBounds({0, 1});
    Emitted emitted(field);
    // 1.0 reads as 1, the value the field already holds, so no marker is set.
    Retype(field, "1.0");
    EXPECT_FALSE(field.Edited());  // the same number
    Retype(field, "1.00");
    // A tab focus loss with an unchanged number only reformats 1.00 as 1.000 and emits nothing.
    LoseFocus(field);
    EXPECT_TRUE(emitted.log.empty());
    EXPECT_EQ(TextOf(field), "1.000");
    EXPECT_FALSE(field.Edited());
    // A popup menu over the field is no focus loss.
    Retype(field, "0.25");
    LoseFocus(field, Qt::PopupFocusReason);
    EXPECT_TRUE(emitted.log.empty());
    LoseFocus(field);
    // The int signal carries 0 for 0.25, its integer part.
    EXPECT_EQ(emitted.log, (std::vector<std::string>{"f:0.25", "i:0"}));
}

TEST(EditNumberTest, EmptyAndIntermediateTextsCommitZeroClamped) {
    const struct {
        Range<float> range;
        const char* typed;
        float value;
        const char* text;
    } cases[] = {
        {NO_BOUNDS, "", 0, "0.000"},
        {NO_BOUNDS, "-", 0, "0.000"},
        {{0.5f, 2}, "", 0.5f, "0.500"},
        {{0.5f, 2}, "-", 0.5f, "0.500"},
    };
    // Text that reads as no number commits as 0 and is then clamped. With bounds 0.5..2, the field
    // takes 0.5 and shows 0.500.
    for (const auto& c : cases) {
        EditNumber field({}, false, 3, false, "%.3f");
        field.SetBounds(c.range);
        Retype(field, c.typed);
        QTest::keyClick(&field, Qt::Key_Return);
        EXPECT_EQ(field.Value(), c.value) << '"' << c.typed << '"';
        EXPECT_EQ(TextOf(field), c.text) << '"' << c.typed << '"';
    }
}

TEST(EditNumberTest, AContinuousFieldClampsWhileTyping) {
    const struct {
        Range<float> range;
        const char* typed;
        float value;
        std::vector<std::string> emitted;
        const char* text;
    } cases[] = {
        {{0, 1}, "2", 1, {"f:1", "i:1"}, "1.000"},
        {{0, 1}, "0.5", 0.5f, {"f:0.5", "i:0"}, "0.5"},
        {{0, 1}, "0.50000", 0.5f, {"f:0.5", "i:0"}, "0.50000"},
        {NO_BOUNDS, "", 0, {"f:0", "i:0"}, ""},
        {NO_BOUNDS, "-", 0, {"f:0", "i:0"}, "-"},
        {NO_BOUNDS, "-0.7", -0.7f, {"f:-0.7", "i:0"}, "-0.7"},
        {NO_BOUNDS, "2.9", 2.9f, {"f:2.9", "i:2"}, "2.9"},
        {{FLT_MAX, 5}, "9", 5, {"f:5", "i:5"}, "5.000"},
        {{FLT_MAX, 5}, "-9", -9, {"f:-9", "i:-9"}, "-9"},
        {{2, -FLT_MAX}, "1", 2, {"f:2", "i:2"}, "2.000"},
        {{5, 2}, "3", 5, {"f:5", "i:5"}, "5.000"},
    };
    // Each setText emits at once. The text is rewritten only when clamping moved the value, so 2
    // becomes 1.000 while 0.50000 stays as typed. The int signal truncates toward zero: 2.9 gives
    // 2 and -0.7 gives 0.
    for (const auto& c : cases) {
        EditNumber field({}, true, 3, false, "%.3f");
        field.SetBounds(c.range);
        Emitted emitted(field);
        field.setText(c.typed);
        EXPECT_EQ(field.Value(), c.value) << c.typed;
        EXPECT_EQ(emitted.log, c.emitted) << c.typed;
        EXPECT_EQ(TextOf(field), c.text) << c.typed;
        // Return and focus loss do nothing in a continuous field.
        QTest::keyClick(&field, Qt::Key_Return);
        LoseFocus(field);
        EXPECT_EQ(TextOf(field), c.text) << c.typed;
        EXPECT_EQ(emitted.log, c.emitted) << c.typed;
        EXPECT_FALSE(field.Edited());
    }
}

TEST(EditNumberTest, SetValueIsSilentAndKeepsTheTextWhenTheValueStays) {
    EditNumber field({}, false, 0.5f, false, "%.3f");
    field.SetBounds({0, 1});
    Emitted emitted(field);
    Retype(field, "0.7");
    // 0.5 is the value the field already holds, so the typed 0.7 and its marker stay.
    field.SetValue(0.5f);
    EXPECT_EQ(TextOf(field), "0.7");
    EXPECT_TRUE(field.Edited());
    // Values set in code bypass the bounds 0..1, and the new value replaces the typed 0.7.
    field.SetValue(7.0f);  // not clamped
    EXPECT_EQ(TextOf(field), "7.000");
    EXPECT_FALSE(field.Edited());  // the text shows the value again
    // The int overload shows plain digits rather than the %.3f format.
    field.SetValue(3);
    EXPECT_EQ(TextOf(field), "3");
    EXPECT_EQ(field.Value(), 3);
    EXPECT_TRUE(emitted.log.empty());
}

// A value set while the user has typed (a drag of the light the form shows)
// replaces the typed text; the commit that follows must not take the text the
// format rounded for the user's number.
TEST(EditNumberTest, AValueSetOverTypedTextIsKeptWholeByTheNextCommit) {
    for (const bool by_return : {false, true}) {
        SCOPED_TRACE(by_return);
        EditNumber field({}, false, 0.5f, false, "%.3f");
        const QColor base = field.palette().color(QPalette::Base);
        Emitted emitted(field);
        Retype(field, "0.7");
        ASSERT_TRUE(field.Edited());
        // The new value shows as 0.123 and clears the marker. The following commit keeps 0.123456
        // instead of reading back the rounded text. Since the value is unchanged, nothing is
        // emitted.
        field.SetValue(0.123456f);
        EXPECT_EQ(TextOf(field), "0.123");
        EXPECT_FALSE(field.Edited());
        EXPECT_EQ(field.palette().color(QPalette::Base), base);
        if (by_return)
            QTest::keyClick(&field, Qt::Key_Return);
        else
            LoseFocus(field);
        EXPECT_EQ(field.Value(), 0.123456f);
        EXPECT_TRUE(emitted.log.empty());
    }
}

TEST(EditNumberTest, IntegerFieldsShowNineSignificantDigits) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{123456792.0f, "123456792"}, {1e10f, "1e+10"}, {-42, "-42"}};
    // An integer field starts with up to nine significant digits, whatever its format. 123456792
    // fits, while 1e10 needs eleven digits and so shows in exponent form.
    for (const auto& c : cases) EXPECT_EQ(TextOf(EditNumber({}, false, c.value, true, "%.2f")), c.text);
    EditNumber field({}, false, 1, true, "%.2f");
    // Later float values do use the format (2.50), and int values show plain digits.
    field.SetValue(2.5f);
    EXPECT_EQ(TextOf(field), "2.50");
    field.SetValue(7);
    EXPECT_EQ(TextOf(field), "7");
}

// Typed numbers have a decimal point under any locale; a comma, a group
// separator or anything after the number makes no number, nor does a number
// that is not finite or lies past the float range.
TEST(EditNumberTest, ReadNumberTakesOnlyWholeNumbers) {
    const struct {
        const char* text;
        bool number;
        float value;
    } cases[] = {
        {"0.5", true, 0.5f}, {" 2.25 ", true, 2.25f}, {"+3", true, 3}, {"-1e3", true, -1000},
        {".5", true, 0.5f}, {"0,5", false, 0}, {"1,000", false, 0}, {"1 000", false, 0},
        {"2x", false, 0}, {"", false, 0}, {"-", false, 0}, {"+-3", false, 0}, {"1e99", false, 0},
        {"-1e39", false, 0}, {"nan", false, 0}, {"-nan", false, 0}, {"NAN(1)", false, 0}, {"inf", false, 0},
        {"-Infinity", false, 0}, {"+inf", false, 0}, {"3.4e38", true, 3.4e38f}, {"-1e-30", true, -1e-30f},
    };
    // Every case runs under the C locale and under a German one, whose decimal mark is a comma, so
    // a locale-dependent reading would fail one of the two runs.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        Nelo::testing::ScopedLocale scoped(LC_ALL, locale);
        for (const auto& c : cases) {
            // The -7 sentinel shows that a failed read leaves the output untouched.
            float value = -7;
            EXPECT_EQ(ReadNumber(QString::fromUtf8(c.text), value), c.number) << c.text << " " << locale;
            EXPECT_EQ(value, c.number ? c.value : -7.0f) << c.text << " " << locale;
        }
    }
}

// Each width is the advance of the digit 7 times a character count, plus 8 pixels. For %.3f over
// -10..10 the count is 7, the length of -10.000. Over 0..1 it is 5, the length of 1.000.
TEST(EditNumberTest, SizeHintsCountTheTextsOfTheBounds) {
    const struct {
        bool integer;
        const char* format;
        Range<float> range;
        int minimum, preferred;
    } cases[] = {
        {true, "", {-100, 100}, 4, 5},  {true, "", NO_BOUNDS, 3, 3},       {true, "", {0, -FLT_MAX}, 3, 3},
        {false, "%.3f", {0, 1}, 5, 5},  {false, "%.3f", {-10, 10}, 7, 7},  {false, "%.3f", NO_BOUNDS, 5, 5},
        {false, "%.1f", {FLT_MAX, 100}, 5, 5}, {false, "%.0f", {0, 10}, 2, 3},
    };
    for (const auto& c : cases) {
        EditNumber field({}, false, 0, c.integer, c.format);
        field.SetBounds(c.range);
        int minimum = 0, preferred = 0;
        field.TextLengths(minimum, preferred);
        EXPECT_EQ(minimum, c.minimum) << c.format << " " << c.range.min;
        EXPECT_EQ(preferred, c.preferred) << c.format << " " << c.range.min;
        const int digit = field.fontMetrics().horizontalAdvance(QLatin1Char('7'));
        EXPECT_EQ(field.sizeHint().width(), digit * c.preferred + 8);
        EXPECT_EQ(field.minimumSizeHint().width(), digit * c.minimum + 8);
        // The height is the plain QLineEdit's minimum hint height.
        EXPECT_EQ(field.sizeHint().height(), field.QLineEdit::minimumSizeHint().height());
    }
}

TEST(EditLineTest, CommitsOnReturnOrFocusLossAndSetsSilently) {
    EditLine line({}, false, "spot");
    std::vector<String> emitted;
    QObject::connect(&line, &EditLine::ChangedValue, [&](const String& v) { emitted.push_back(v); });
    // EditLine commits as EditNumber does: the typed text marks the line until Return, and no
    // signal comes before that.
    Retype(line, "key");
    EXPECT_TRUE(line.Edited());
    EXPECT_TRUE(emitted.empty());
    QTest::keyClick(&line, Qt::Key_Return);
    EXPECT_EQ(emitted, std::vector<String>{"key"});
    EXPECT_FALSE(line.Edited());
    // Retyping the committed text and losing focus emits nothing more, since the value has not
    // changed.
    Retype(line, "key");
    LoseFocus(line);
    EXPECT_EQ(emitted.size(), 1u);
    // SetValue shows the value without emitting a signal.
    line.SetValue("fill");
    EXPECT_EQ(TextOf(line), "fill");
    EXPECT_EQ(emitted.size(), 1u);
    // A value set over typed text shows it, unmarked.
    Retype(line, "rim");
    line.SetValue("back");
    EXPECT_EQ(TextOf(line), "back");
    EXPECT_FALSE(line.Edited());
    // Return after SetValue commits nothing, since the text already equals the value.
    QTest::keyClick(&line, Qt::Key_Return);
    EXPECT_EQ(emitted.size(), 1u);

    EditLine continuous({}, true, "a");
    QObject::connect(&continuous, &EditLine::ChangedValue, [&](const String& v) { emitted.push_back(v); });
    // A continuous line emits its full text on every keystroke and never marks itself as edited.
    QTest::keyClicks(&continuous, "b");
    EXPECT_EQ(emitted.back(), "ab");
    EXPECT_FALSE(continuous.Edited());
}

TEST(EditVectorTest, OneCommitEmitsTheWholeVectorOnce) {
    EditVector editor({}, false, Vector(1, 2, 3), "%.3f");
    std::vector<Vector> emitted;
    QObject::connect(&editor, &EditVector::ChangedValue, [&](const Vector& v) { emitted.push_back(v); });
    // 2.000 reads as the component's current value, so its Return emits nothing.
    Retype(*editor.Field(1), "2.000");
    QTest::keyClick(editor.Field(1), Qt::Key_Return);
    EXPECT_TRUE(emitted.empty());
    Retype(*editor.Field(1), "5");
    QTest::keyClick(editor.Field(1), Qt::Key_Return);
    // A real change emits the whole vector once, with the other components unchanged.
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0], Vector(1, 5, 3));
    editor.SetValue(Vector(7, 8, 9));
    EXPECT_EQ(emitted.size(), 1u);
    EXPECT_EQ(TextOf(*editor.Field(2)), "9.000");
    // The z component's field is the child named "z", which is the same field as Field(2).
    EXPECT_EQ(editor.findChild<EditNumber*>("z"), editor.Field(2));
}

// A component the format rounds for showing keeps its digits when another
// component is typed, in the vector and in the matrix editor.
TEST(EditVectorTest, AnEditKeepsTheDigitsOfTheOtherComponents) {
    EditVector vector({}, false, Vector(-0.753967f, 1.2f, -0.5f), "%.3f");
    std::vector<Vector> vectors;
    QObject::connect(&vector, &EditVector::ChangedValue, [&](const Vector& v) { vectors.push_back(v); });
    EXPECT_EQ(TextOf(*vector.Field(0)), "-0.754");
    Retype(*vector.Field(1), "2");
    QTest::keyClick(vector.Field(1), Qt::Key_Return);
    // -0.753967 comes back whole, not as the -0.754 the field shows.
    EXPECT_EQ(vectors, std::vector<Vector>{Vector(-0.753967f, 2, -0.5f)});

    Matrix value;
    value[3][0] = 0.12345f;
    EditMatrix matrix({}, false, value, "%.3f");
    std::vector<Matrix> matrices;
    QObject::connect(&matrix, &EditMatrix::ChangedValue, [&](const Matrix& m) { matrices.push_back(m); });
    Retype(*matrix.Field(0), "2");
    LoseFocus(*matrix.Field(0));
    ASSERT_EQ(matrices.size(), 1u);
    // Element [3][0] keeps 0.12345 even though its field shows 0.123.
    EXPECT_EQ(matrices[0][3][0], 0.12345f);
    EXPECT_EQ(matrices[0][0][0], 2);
}

TEST(EditMatrixTest, CommitsElementByElementInStorageOrder) {
    EditMatrix editor({}, false, Matrix(), "%.3f");
    std::vector<Matrix> emitted;
    QObject::connect(&editor, &EditMatrix::ChangedValue, [&](const Matrix& m) { emitted.push_back(m); });
    // In the default matrix, field 0 already holds 1 and field 6 holds 0, so neither commit emits
    // anything.
    for (int i : {0, 6}) {
        Retype(*editor.Field(i), i == 0 ? "1" : "0");
        QTest::keyClick(editor.Field(i), Qt::Key_Return);
    }
    EXPECT_TRUE(emitted.empty());
    Retype(*editor.Field(6), "4");
    LoseFocus(*editor.Field(6));
    ASSERT_EQ(emitted.size(), 1u);
    Matrix expected;
    // Field 6 is element [1][2]. Fields follow storage order, row times 4 plus column: 1 × 4 + 2 =
    // 6.
    expected[1][2] = 4;
    EXPECT_EQ(emitted[0], expected);
    // All 16 element fields are children named "e".
    EXPECT_EQ(editor.findChildren<EditNumber*>("e").size(), 16);
    // SetValue refills the fields without emitting a signal.
    editor.SetValue(Matrix());
    EXPECT_EQ(TextOf(*editor.Field(6)), "0.000");
    EXPECT_EQ(emitted.size(), 1u);
}

}  // namespace edit_number_test
}  // namespace
}  // namespace Nelo::Facet
