// The form controls over plain Qt widgets: radio buttons, check box, combo
// boxes. Each row: the stored text, what the widget shows, a user edit, and
// what reaches the store and the form, in order.

#include <gtest/gtest.h>

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QLineEdit>

#include "facet/forms/form_controls.h"
#include "facet/forms/tests/forms_testing.h"

namespace Nelo::Facet::Dialogue {
namespace {

using Nelo::testing::Announcements;
using Nelo::testing::FORM_SLOT;
using Nelo::testing::STORED_AND_SENT;

using FormControlsTest = Nelo::testing::StoreTest;


TEST_F(FormControlsTest, RadioChecksTheLastButtonOfAValueAndStoresTheReleasedOne) {
    Radio radio(nullptr, &store_, "key", "Quality");
    // Low and Medium share the value lo.
    for (const auto& [label, value] : {std::pair{"Low", "lo"}, {"Medium", "lo"}, {"High", "hi"}})
        radio.Add(label, value);
    radio.ConnectUpdate(&announced_, FORM_SLOT);
    QButtonGroup& group = *radio.Group();
    EXPECT_EQ(group.button(0)->text(), "Low");
    EXPECT_EQ(group.button(2)->text(), "High");
    EXPECT_TRUE(group.exclusive());
    struct Case {
        const char* stored;
        int checked;  // -1: none
    };
    // lo checks button 1, the last button with that value. "medium" and the empty text match no
    // value, so they leave the previous check. Storing from outside announces nothing back.
    const Case cases[] = {{"hi", 2}, {"medium", 2}, {"lo", 1}, {"", 1}, {"hi", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Store(c.stored);
        EXPECT_EQ(group.checkedId(), c.checked);
        EXPECT_TRUE(Echo().empty());
    }
    announced_.entries.clear();
    // Clicking Low stores lo and announces it. The group then shows Medium, the last lo button.
    group.button(0)->click();
    EXPECT_EQ(Stored(), "lo");
    EXPECT_EQ(announced_.entries, STORED_AND_SENT);
    EXPECT_EQ(group.checkedId(), 1);  // "lo" shows its last button
}

TEST_F(FormControlsTest, RadioButtonsStandSideBySide) {
    Radio radio(nullptr, &store_, "key", "Quality");
    radio.Add("Low", "lo");
    radio.Add("High", "hi");
    radio.adjustSize();
    // The first button ends left of where the second begins, and both share the same top line.
    EXPECT_LT(radio.Group()->button(0)->geometry().right(), radio.Group()->button(1)->geometry().left());
    EXPECT_EQ(radio.Group()->button(0)->geometry().top(), radio.Group()->button(1)->geometry().top());
    EXPECT_EQ(radio.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST_F(FormControlsTest, CheckRewritesWhatItChangesAndStoresTrueOrFalse) {
    struct Case {
        const char* start;  // the state the box has
        const char* stored;
        bool checked;
        const char* after;  // the stored text after the read-back
        bool written;
    };
    // t and tx check the box, while True and 1 do not. The stored text is rewritten as true or
    // false only when the box's state changes. From false, t is rewritten as true; from true, the
    // empty text becomes false. tx, True and 1 stay as stored.
    const Case cases[] = {
        {"false", "t", true, "true", true},       {"false", "false", false, "false", false},
        {"false", "True", false, "True", false},  {"false", "1", false, "1", false},
        {"true", "", false, "false", true},       {"true", "tx", true, "tx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.start) + " <- " + c.stored);
        store_.SetText("key", c.start);
        Check check(nullptr, &store_, "key", "Shadows");
        check.ConnectUpdate(&announced_, FORM_SLOT);
        EXPECT_EQ(check.text(), "Shadows");
        Store(c.stored);
        EXPECT_EQ(check.isChecked(), c.checked);
        EXPECT_EQ(Stored(), c.after);
        EXPECT_EQ(Echo(), c.written ? STORED_AND_SENT : std::vector<String>{});
    }
    Check check(nullptr, &store_, "key", "");
    check.ConnectUpdate(&announced_, FORM_SLOT);
    Store("false");
    announced_.entries.clear();
    // A click toggles false to true, stores the new text and announces it.
    check.click();
    EXPECT_EQ(Stored(), "true");
    EXPECT_EQ(announced_.entries, STORED_AND_SENT);
}

TEST_F(FormControlsTest, ComboSelectsThroughTheLabelAndStoresTheChosenValue) {
    Combo combo(nullptr, &store_, "key");
    // a and b share the value 1. The two x labels carry 2 and 3.
    for (const auto& [label, value] : {std::pair{"a", "1"}, {"b", "1"}, {"x", "2"}, {"x", "3"}})
        combo.Add(label, value);
    combo.ConnectUpdate(&announced_, FORM_SLOT);
    EXPECT_FALSE(combo.isEditable());
    struct Case {
        const char* stored;
        int current;
    };
    // Shared values show their last entry; equal labels their first.
    const Case cases[] = {{"1", 1}, {"3", 2}, {"none", 2}, {"2", 2}, {"1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Store(c.stored);
        EXPECT_EQ(combo.currentIndex(), c.current);
        EXPECT_TRUE(Echo().empty());
    }
    for (const auto& [index, value] : {std::pair{0, "1"}, {1, "1"}, {3, "3"}}) {
        SCOPED_TRACE(index);
        announced_.entries.clear();
        // Activation stores by index, so index 3 stores 3 even though its label matches index 2.
        Q_EMIT combo.activated(index);
        EXPECT_EQ(Stored(), value);
        EXPECT_EQ(announced_.entries, STORED_AND_SENT);
    }
}

TEST_F(FormControlsTest, EditComboShowsAnyTextAndStoresTheActivatedOne) {
    // Each pass checks one mode: committing only on a choice, or continuous.
    for (bool continuous : {false, true}) {
        SCOPED_TRACE(continuous);
        store_.SetText("key", "start");
        EditCombo combo(nullptr, &store_, "key", continuous);
        for (const char* text : {"a:1", "b"}) combo.Add(text);
        // Filling the list stores nothing, even continuous: the first choice
        // would otherwise replace the stored text.
        EXPECT_EQ(Stored(), "start");
        // Reading from the store shows "start", which is not in the list.
        combo.UpdateFromResources();
        combo.ConnectUpdate(&announced_, FORM_SLOT);
        EXPECT_TRUE(combo.isEditable());
        EXPECT_EQ(combo.currentText(), QString("start"));
        // b matches the second entry.
        Store("b");
        EXPECT_EQ(combo.currentIndex(), 1);
        Store("élan");  // UTF-8 both ways
        EXPECT_EQ(combo.currentText(), QString::fromUtf8("élan"));
        EXPECT_EQ(Stored(), "élan");
        announced_.entries.clear();
        combo.setCurrentIndex(0);  // a choice from the list, as the user takes it
        // textActivated stores the chosen text, a:1, whole.
        Q_EMIT combo.textActivated(combo.currentText());
        EXPECT_EQ(Stored(), "a:1");
        EXPECT_EQ(announced_.entries, STORED_AND_SENT);
        announced_.entries.clear();
        // Text set in the line edit reaches the store only in continuous mode.
        combo.lineEdit()->setText("typed");
        EXPECT_EQ(Stored(), continuous ? "typed" : "a:1");
        EXPECT_EQ(announced_.entries, continuous ? STORED_AND_SENT : std::vector<String>{});
    }
}

TEST_F(FormControlsTest, ComboRowsAreTheTextRowHeightAndAFewPixels) {
    Combo combo(nullptr, &store_, "key");
    EditCombo edit(nullptr, &store_, "key", false);
    // The combo is its text row height plus 2 pixels, and the editable combo plus 4. The width is
    // Qt's own.
    EXPECT_EQ(combo.sizeHint().height(), TextRowHeight(combo.fontMetrics()) + 2);
    EXPECT_EQ(edit.sizeHint().height(), TextRowHeight(edit.fontMetrics()) + 4);
    EXPECT_EQ(combo.sizeHint().width(), combo.QComboBox::sizeHint().width());
}

TEST_F(FormControlsTest, AMissingKeyChangesNothing) {
    store_.SetText("key", "t");
    Radio radio(nullptr, &store_, "key", "");
    radio.Add("T", "t");
    radio.UpdateFromResources();
    Check check(nullptr, &store_, "key", "");
    Combo combo(nullptr, &store_, "key");
    combo.Add("T", "t");
    combo.Add("U", "u");
    combo.setCurrentIndex(1);
    EditCombo edit(nullptr, &store_, "key", true);
    for (Item* item : std::initializer_list<Item*>{&radio, &check, &combo, &edit}) item->ConnectUpdate(&announced_, FORM_SLOT);
    Resources empty;
    // Signals are blocked so the assignment fires no change. The single EmitChanged below is the
    // only update the controls see.
    store_.blockSignals(true);
    // Assigning through the base class empties the store's contents while keeping store_ itself.
    static_cast<Resources&>(store_) = empty;
    store_.blockSignals(false);
    announced_.entries.clear();
    store_.EmitChanged();
    // With the key absent, every control keeps its state: the radio its first button, the check
    // box checked, and the combo index 1.
    EXPECT_EQ(radio.Group()->checkedId(), 0);
    EXPECT_TRUE(check.isChecked());
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(edit.currentText(), QString("true"));  // the check box rewrote "t"
    // Only the change itself is announced; no control stores or sends anything.
    EXPECT_EQ(announced_.entries, std::vector<String>{"Changed"});
}

}  // namespace
}  // namespace Nelo::Facet::Dialogue
