// The form controls over the value editors. Each row: the stored text, what
// the editor shows, a user edit (the editor's change signal), and the text
// that reaches the store with the announcement after it.

#include <functional>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/memory.h"
#include "facet/forms/colour_tile.h"
#include "facet/forms/tests/forms_testing.h"
#include "facet/forms/value_controls.h"

namespace Nelo::Facet::Dialogue {
namespace {

using Nelo::testing::Announcements;
using Nelo::testing::FORM_SLOT;
using Nelo::testing::STORED_AND_SENT;

// The fixture builds on the store test base. store_ is the store every control here reads and
// writes, and announced_ collects what the controls send through FORM_SLOT.
class ValueControlsTest : public Nelo::testing::StoreTest {
protected:
    // This stands in for a user edit. Each control's constructor binds ChangedValue to its
    // XSetValue, so this emit stores the text and sends the key. The log is cleared first so that
    // each check sees only this edit's announcements.
    template <typename Control, typename Value>
    void Edit(Control& control, const Value& value) {
        announced_.entries.clear();
        Q_EMIT control.ChangedValue(value);
    }
    // The error text that reading the stored text raises; empty when none.
    static String ErrorOf(const std::function<void()>& read) {
        // Only Exception is caught; anything else escapes the helper, and a read that raises
        // nothing returns an empty String.
        try {
            read();
        } catch (const Exception& e) {
            return e.Message();
        }
        return String();
    }
};

// Reading keeps only the leading number: "1.5x" shows 1.5 as a float and 1 as an int, "12abc"
// shows 12, and "abc" shows 0. Writing uses nine significant digits, so 0.1f, which a float cannot
// hold exactly, stores as "0.100000001".
TEST_F(ValueControlsTest, NumbersReadTheLeadingNumberAndStoreFloatsWithNineDigits) {
    struct Case {
        const char* stored;
        float shown_float;
        int shown_int;
    };
    const Case cases[] = {{"3.7", 3.7f, 3}, {"abc", 0, 0}, {"1.5x", 1.5f, 1}, {"12abc", 12, 12}, {"-2", -2, -2}};
    EditFloat number(nullptr, &store_, "key", false, "%.3f");
    EditInt integer(nullptr, &store_, "key", false);
    FloatSlider slider(nullptr, &store_, "key", false, "%.3f", true);
    IntSlider int_slider(nullptr, &store_, "key", false, true);
    // Both slider ranges cover every stored case, from -2 to 12.
    slider.SetRange(Range<float>(-100, 100));
    int_slider.SetRange(Range<float>(-100, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Store(c.stored);
        EXPECT_FLOAT_EQ(number.Value(), c.shown_float);
        EXPECT_FLOAT_EQ(integer.Value(), static_cast<float>(c.shown_int));
        EXPECT_FLOAT_EQ(slider.Value(), c.shown_float);
        EXPECT_FLOAT_EQ(int_slider.Value(), static_cast<float>(c.shown_int));
    }
    for (Item* item : std::initializer_list<Item*>{&number, &integer, &slider, &int_slider})
        item->ConnectUpdate(&announced_, FORM_SLOT);
    const struct {
        std::function<void()> edit;
        const char* stored;
    } edits[] = {
        {[&] { Edit(number, 0.1f); }, "0.100000001"},
        {[&] { Edit(integer, 42); }, "42"},
        {[&] { Edit(slider, 0.1f); }, "0.100000001"},
        {[&] { Edit(int_slider, 7); }, "7"},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.stored);
        e.edit();
        EXPECT_EQ(Stored(), e.stored);
        EXPECT_EQ(announced_.entries, STORED_AND_SENT);
    }
}

TEST_F(ValueControlsTest, VectorsAreThreeNumbersAndShortTextsAreRefused) {
    EditVector vector(nullptr, &store_, "key", false);
    vector.ConnectUpdate(&announced_, FORM_SLOT);
    Store("1 2 3");
    EXPECT_EQ(vector.Value(), Vector(1, 2, 3));
    EXPECT_TRUE(Echo().empty());
    Edit(vector, Vector(1, 5, 3));
    EXPECT_EQ(Stored(), "1 5 3");
    EXPECT_EQ(announced_.entries, STORED_AND_SENT);
    // %.9g keeps nine significant digits, so 1e-10f comes back as 1.00000001e-10 and -2.5 comes
    // back exactly.
    Edit(vector, Vector(0.1f, -2.5f, 1e-10f));
    EXPECT_EQ(Stored(), "0.100000001 -2.5 1.00000001e-10");
    // With the store's signals blocked, the two-number text does not reach the vector by itself.
    // It is read only by the direct call inside ErrorOf, where sscanf returns 2 and the Assert
    // raises.
    store_.blockSignals(true);
    store_.SetText("key", "1 2");
    store_.blockSignals(false);
    EXPECT_EQ(ErrorOf([&] { vector.UpdateFromResources(); }), "Assert failed: sscanf(value,\"%f %f %f\",&x,&y,&z)==3");
    // The failed read raised before SetValue, so the vector keeps the last edited value.
    EXPECT_EQ(vector.Value(), Vector(0.1f, -2.5f, 1e-10f));
    Store("4 5 6 7");  // numbers beyond the third are ignored
    EXPECT_EQ(vector.Value(), Vector(4, 5, 6));
}

TEST_F(ValueControlsTest, MatricesAreSixteenNumbersWithTwoBlanksBetweenRows) {
    EditMatrix matrix(nullptr, &store_, "key", false);
    matrix.ConnectUpdate(&announced_, FORM_SLOT);
    // A default Matrix is written as the identity, with six decimals for each entry and two blanks
    // between rows.
    Edit(matrix, Matrix());
    EXPECT_EQ(Stored(), "1.000000 0.000000 0.000000 0.000000  0.000000 1.000000 0.000000 0.000000  "
                        "0.000000 0.000000 1.000000 0.000000  0.000000 0.000000 0.000000 1.000000");
    EXPECT_EQ(announced_.entries, STORED_AND_SENT);
    Store("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
    EXPECT_EQ(matrix.Value(), Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    EXPECT_TRUE(Echo().empty());
    store_.blockSignals(true);
    store_.SetText("key", "1 2 3");
    store_.blockSignals(false);
    EXPECT_EQ(ErrorOf([&] { matrix.UpdateFromResources(); }),
              "Assert failed: sscanf(value,\"%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f\", "
              "&result.x[0][0],&result.x[0][1],&result.x[0][2],&result.x[0][3], "
              "&result.x[1][0],&result.x[1][1],&result.x[1][2],&result.x[1][3], "
              "&result.x[2][0],&result.x[2][1],&result.x[2][2],&result.x[2][3], "
              "&result.x[3][0],&result.x[3][1],&result.x[3][2],&result.x[3][3])==16");
    // sscanf converted 3 of the 16 numbers, so the read raised and the matrix still holds the
    // sixteen numbers stored before.
    EXPECT_EQ(matrix.Value(), Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
}

TEST_F(ValueControlsTest, ColoursComeBackWithAlphaOneWhenTheEditorShowsAnother) {
    EditColour colour(nullptr, &store_, "key", false);
    colour.ConnectUpdate(&announced_, FORM_SLOT);
    Edit(colour, Colour(1, 0.5f, 0, 1));
    EXPECT_EQ(Stored(), "1.000000 0.500000 0.000000 1.000000");
    EXPECT_EQ(announced_.entries, STORED_AND_SENT);
    // Only three numbers are given, so the control reads alpha 0. The editor, which showed another
    // colour, reports the new one with alpha 1, and that report is stored and announced like an
    // edit.
    Store("0 0 1");
    // The editor showed another colour: it reports the new one with alpha 1.
    EXPECT_EQ(Stored(), "0.000000 0.000000 1.000000 1.000000");
    EXPECT_EQ(Echo(), STORED_AND_SENT);
    EXPECT_EQ(colour.Value(), Colour(0, 0, 1, 1));
    Store("1 0.5 0");
    EXPECT_EQ(Stored(), "1.000000 0.500000 0.000000 1.000000");
    EXPECT_EQ(Echo(), STORED_AND_SENT);
    // This first brings the editor to 0 0 1 with alpha 1, so the next text differs only in alpha.
    Store("0 0 1");
    Store("0 0 1 0.25");  // the same red, green and blue: shown silently
    EXPECT_TRUE(Echo().empty());
    EXPECT_EQ(colour.Value().alpha, 0.25f);
    // A blank text makes sscanf return EOF, not 0, so the Assert passes and the control reads all
    // zeros.
    Store("   ");
    EXPECT_EQ(colour.Value().alpha, 1.0f);  // black, reported with alpha 1
    store_.blockSignals(true);
    // A text with no leading number makes sscanf return 0, the one result the colour reader
    // refuses.
    store_.SetText("key", "red");
    store_.blockSignals(false);
    EXPECT_EQ(ErrorOf([&] { colour.UpdateFromResources(); }),
              "Assert failed: sscanf(value,\"%f %f %f %f\",&result.r,&result.g,&result.b,&result.a)");
}

TEST_F(ValueControlsTest, LinesShowTextsAndMarkNestedValuesAndMemory) {
    EditLine line(nullptr, &store_, "key", false);
    line.ConnectUpdate(&announced_, FORM_SLOT);
    Store("a text");
    EXPECT_EQ(line.Value(), "a text");
    store_.SetResources("key", new Resources("x=1", true));
    EXPECT_EQ(line.Value(), "RESOURCES");
    store_.SetMemory("key", new Memory(4));
    store_.EmitChanged();
    EXPECT_EQ(line.Value(), "MEMORY");
    Edit(line, String("replaced"));
    EXPECT_EQ(Stored(), "replaced");
    EXPECT_EQ(announced_.entries, STORED_AND_SENT);
}

// Each UpdateFromResources returns early when the key is missing, so every editor keeps what it
// showed before.
TEST_F(ValueControlsTest, AMissingKeyChangesNothing) {
    store_.SetText("key", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
    EditMatrix matrix(nullptr, &store_, "key", false);
    EditVector vector(nullptr, &store_, "key", false);
    EditInt integer(nullptr, &store_, "key", false);
    EditLine line(nullptr, &store_, "key", false);
    store_.blockSignals(true);
    store_.Clear();
    store_.blockSignals(false);
    store_.EmitChanged();
    EXPECT_EQ(matrix.Value(), Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));  // no identity forced
    EXPECT_EQ(vector.Value(), Vector(1, 2, 3));
    // The integer had read the leading 1 of the sixteen-number text.
    EXPECT_EQ(integer.Value(), 1);
    EXPECT_EQ(line.Value(), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
}

}  // namespace
}  // namespace Nelo::Facet::Dialogue
