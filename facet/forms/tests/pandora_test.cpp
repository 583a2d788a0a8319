// The form: rows from an object's edit description, sections, the data flow
// between controls, store and object, and the painted section headers.

#include <gtest/gtest.h>

#include <cfloat>
#include <initializer_list>
#include <utility>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayoutItem>

#include "base/resourced.h"
#include "core/errors.h"
#include "facet/forms/form_controls.h"
#include "facet/forms/pandora.h"
#include "facet/forms/slider_bar.h"
#include "facet/forms/tests/forms_testing.h"
#include "facet/forms/value_controls.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet::Dialogue {
namespace {

using Option = std::pair<const char*, const char*>;

// An edited object: its values, its description, and a journal of what the
// form hands it.
class Edited : public Resourced {
public:
    explicit Edited(const String& values) : values(values, true) {}
    // Adds a description entry with its options.
    Edited& Describe(const String& key, std::initializer_list<Option> options) {
        // Each option becomes a text entry of a fresh Resources, which is handed to the
        // description under key; Describe never deletes it.
        auto* entry = new Resources;
        for (const auto& [name, text] : options) entry->SetText(name, text);
        description.SetResources(key, entry);
        // Returning *this lets the tests chain Describe calls.
        return *this;
    }
    void GetResources(Resources& out) const override { out.Merge(values); }
    // The journal records which write path the form took: the whole object here and one key below.
    // Both paths merge the incoming values.
    void SetResources(const Resources& in) override {
        journal.push_back("object all");
        values.Merge(in);
    }
    void SetResourcesForKey(const Resources& in, const String& key) override {
        journal.push_back("object " + key);
        values.Merge(in);
    }
    // Each call yields a new copy of the description, or nullptr when null_description is set,
    // which the refusal test relies on.
    Resources* EditResources() const override { return null_description ? nullptr : new Resources(description); }

    Resources values;
    Resources description{"_edit", true};
    bool null_description = false;
    // The data-flow test shares this list with Flow, so the object's writes and the store's and
    // form's signals land in one ordered list.
    std::vector<String> journal;
};

// Keeps only the Line rows, in their order; dynamic_cast gives null for sections and any other
// item kind, so those are skipped.
std::vector<const Pandora::Line*> Lines(const Pandora::Items& items) {
    std::vector<const Pandora::Line*> lines;
    for (const auto& item : items)
        if (auto* line = dynamic_cast<const Pandora::Line*>(item.get())) lines.push_back(line);
    return lines;
}

String LabelOf(const Pandora::Line& line) { return FromQString(line.label->text()); }
// The reference cast throws std::bad_cast if the control does not derive from Item.
const Item& ItemOf(const Pandora::Line& line) { return dynamic_cast<const Item&>(*line.control); }

// There are three lines, not four, because nested={x=1} is not a text value and gets none. The
// described zz comes first, with a title made from its key and an EditInt. The undescribed
// light_intensity and a_b follow in store order, labelled by their raw keys, as non-continuous
// EditLines.
TEST(PandoraTest, UndescribedTextValuesGetRawKeyLinesInStoreOrder) {
    Edited object("light_intensity=2,a_b=1,nested={x=1},zz=3");
    object.Describe("zz", {{"type", "int"}});
    Pandora form({}, &object);
    const auto lines = Lines(form.Rows());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(LabelOf(*lines[0]), "Zz");
    EXPECT_NE(dynamic_cast<EditInt*>(lines[0]->control), nullptr);
    EXPECT_EQ(LabelOf(*lines[1]), "light_intensity");
    EXPECT_EQ(LabelOf(*lines[2]), "a_b");
    EXPECT_NE(dynamic_cast<EditLine*>(lines[2]->control), nullptr);
    EXPECT_FALSE(dynamic_cast<EditLine*>(lines[2]->control)->Continuous());
    EXPECT_EQ(ItemOf(*lines[2]).Key(), "a_b");
}

// Without a title, the key makes one: light_intensity.value becomes Light Intensity. A given title
// is used as is, and help becomes the tooltip. Labels sit right-aligned and vertically centred.
TEST(PandoraTest, TitlesComeFromTheKeyUnlessGiven) {
    Edited object("light_intensity.value=1,shadow_blur=2");
    object.Describe("light_intensity.value", {}).Describe("shadow_blur", {{"title", "Blur of the shadow"}, {"help", "Wider"}});
    Pandora form({}, &object);
    const auto lines = Lines(form.Rows());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(LabelOf(*lines[0]), "Light Intensity");
    EXPECT_EQ(LabelOf(*lines[1]), "Blur of the shadow");
    EXPECT_EQ(lines[1]->control->toolTip(), "Wider");
    EXPECT_EQ(lines[0]->label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
}

TEST(PandoraTest, SectionPathsCreateAndOpenSections) {
    struct Case {
        std::vector<const char*> paths;
        bool lights_open, shadows_open;
    };
    // Levels are split at ::, and a leading + opens that level. In the first case only Lights
    // opens. In the second, a later path reopens the same Shadows instead of adding a third
    // section. In the third, the empty level between the :: pairs adds nothing, and with no + both
    // sections stay closed.
    const Case cases[] = {
        {{"+Lights::Shadows"}, true, false},
        {{"+Lights::Shadows", "Lights::+Shadows"}, true, true},
        {{"Lights::::Shadows", "Lights"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths[0]);
        Edited object("");
        int n = 0;
        // Each path goes to its own key, v0, v1 and so on, so every path is read.
        for (const char* path : c.paths) object.Describe(Format("v%d", n++), {{"section", path}});
        Pandora form({}, &object);
        ASSERT_EQ(form.Sections().size(), 2u);
        EXPECT_EQ(form.Sections()[0]->title, "Lights");
        EXPECT_EQ(form.Sections()[1]->title, "Shadows");
        EXPECT_EQ(form.Sections()[0]->open, c.lights_open);
        EXPECT_EQ(form.Sections()[1]->open, c.shadows_open);
        ASSERT_EQ(form.Rows().size(), 1u);  // Lights, holding Shadows
        // Shadows is the first child of Lights, not a top-level row.
        EXPECT_EQ(form.Sections()[0]->children.front().get(), form.Sections()[1]);
        // Only a laid-out section has its depth; a closed one hides its own.
        EXPECT_EQ(form.Sections()[1]->shown, c.lights_open);
        if (c.lights_open) {
            EXPECT_EQ(form.Sections()[1]->depth, 1);
        }
    }
}

// Rows of a nested description are keyed parent->child. ks carries the hidden flag in its own
// entry and gets no row, while hidden={} gets a row like any other entry. kd's value of 0.5 is
// read from inside shader.
TEST(PandoraTest, ANestedDescriptionKeysItsRowsWithAnArrowAndReadsNothingElse) {
    Edited object("shader={kd=0.5,ks=1}");
    // Inside, "hidden" is one more entry of the nested description, not the flag.
    auto* shader = new Resources("_edit,kd={type=float,format=%.2f},hidden={},ks={hidden}", true);
    object.description.SetResources("shader", shader);
    Pandora form({}, &object);
    const auto lines = Lines(form.Rows());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(LabelOf(*lines[0]), "Kd");
    EXPECT_EQ(ItemOf(*lines[1]).Key(), "shader->hidden");
    EXPECT_EQ(ItemOf(*lines[0]).Key(), "shader->kd");
    EXPECT_FLOAT_EQ(dynamic_cast<EditFloat&>(*lines[0]->control).Value(), 0.5f);
}

TEST(PandoraTest, ChoicesAndNumberRangesFromTheDescription) {
    Edited object("q=1,n=5,f=0,c=b,e=y");
    // In a values list, empty items between or after | are dropped, leaving three buttons. Each
    // name:id pair sets a button's id, so q=1 checks Medium. A range with one side empty leaves
    // that bound unset: FLT_MAX for a missing minimum and −FLT_MAX for a missing maximum.
    object.Describe("q", {{"type", "radio"}, {"values", "Low:0|Medium:1||High:2|"}})
        .Describe("n", {{"type", "int"}, {"range", ":10"}})
        .Describe("f", {{"type", "float"}, {"range", "-1.5"}})
        .Describe("c", {{"type", "combo"}, {"values", "a||b|"}})
        .Describe("e", {{"type", "edit_combo"}, {"values", "x:1|y"}});
    Pandora form({}, &object);
    const auto lines = Lines(form.Rows());
    auto& radio = dynamic_cast<Radio&>(*lines[0]->control);
    EXPECT_EQ(radio.Group()->buttons().size(), 3);
    EXPECT_EQ(radio.Group()->button(2)->text(), "High");
    EXPECT_EQ(radio.Group()->checkedId(), 1);
    const Range<float> n = dynamic_cast<EditInt&>(*lines[1]->control).Bounds();
    EXPECT_EQ(n.min, FLT_MAX);
    EXPECT_EQ(n.max, 10);
    const Range<float> f = dynamic_cast<EditFloat&>(*lines[2]->control).Bounds();
    EXPECT_EQ(f.min, -1.5f);
    EXPECT_EQ(f.max, -FLT_MAX);
    // Empty combo items are dropped too, leaving a and b.
    auto& combo = dynamic_cast<Combo&>(*lines[3]->control);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), "b");
    // An edit_combo keeps each item's text whole.
    auto& edit = dynamic_cast<EditCombo&>(*lines[4]->control);
    ASSERT_EQ(edit.count(), 2);
    EXPECT_EQ(edit.itemText(0), "x:1");  // not split at ':'
}

TEST(PandoraTest, SliderRangesWithTwoThreeAndOneField) {
    struct Case {
        const char* range;
        Range<float> user, hard;
        Range<float> typed;  // the bounds of its number field
    };
    // Four fields are the shown min, shown max, hard min and hard max. Two fields set both ranges
    // alike. Three fields leave the hard maximum unset at −FLT_MAX. A single field is ignored.
    const Case cases[] = {
        {"0.001:3:0.001:200", {0.001f, 3}, {0.001f, 200}, {0.001f, 200}},
        {"0:5", {0, 5}, {0, 5}, {0, 5}},
        {"-1:1:-10", {-1, 1}, {-10, -FLT_MAX}, {-10, -FLT_MAX}},
        {"7", {0, 1}, {0, 1}, {}},  // unchanged from the slider's own, the field unbounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        Edited object("s=0.5");
        // ticks 0.5:2 gives the tick step and the major count. log_space turns on with an empty
        // text, so its presence alone counts.
        object.Describe("s", {{"type", "float_slider"}, {"range", c.range}, {"ticks", "0.5:2"}, {"log_space", ""}});
        Pandora form({}, &object);
        const auto& slider = dynamic_cast<FloatSlider&>(*Lines(form.Rows())[0]->control);
        const SliderBar& bar = *slider.Bar();
        // A typed number is clamped to the hard range.
        EXPECT_EQ(slider.NumberField()->Bounds(), c.typed);
        EXPECT_EQ(bar.UiRange().min, c.user.min);
        EXPECT_EQ(bar.UiRange().max, c.user.max);
        EXPECT_EQ(bar.HardRange().min, c.hard.min);
        EXPECT_EQ(bar.HardRange().max, c.hard.max);
        EXPECT_EQ(bar.TickStep(), 0.5f);
        EXPECT_EQ(bar.TickMajor(), 2);
        EXPECT_TRUE(bar.LogSpace());
    }
}

// Writes down the store's changes and the form's announcements beside the object's journal.
class Flow : public QObject {
    Q_OBJECT

public:
    // Flow holds a reference, so the journal must outlive it; here the object is declared before
    // the Flow in the test body.
    explicit Flow(std::vector<String>& journal) : journal_(journal) {}

public Q_SLOTS:
    void Changed() { journal_.push_back("Changed"); }
    void ResourcedChanged(const String& key) { journal_.push_back("ResourcedChanged " + key); }

private:
    std::vector<String>& journal_;
};

// After control a sends 5, the recorded order is: the store's Changed, the object written under a,
// the store's Changed again, then the form's ResourcedChanged a.
TEST(PandoraTest, AnEditReachesTheStoreThenEveryControlThenTheObject) {
    Edited object("a=1,b=2");
    object.Describe("a", {{"type", "int"}}).Describe("b", {{"type", "int"}});
    Pandora form({}, &object);
    Flow flow(object.journal);
    // The 2 and 1 prefixes are the codes that Qt's SIGNAL and SLOT macros put before a signature.
    ASSERT_TRUE(ConnectMember(&form.Store(), "2Changed()", &flow, "1Changed()"));
    ASSERT_TRUE(ConnectMember(&form, "2ResourcedChanged(const String&)", &flow, "1ResourcedChanged(const String&)"));
    const auto lines = Lines(form.Rows());
    auto& a = dynamic_cast<EditInt&>(*lines[0]->control);
    auto& b = dynamic_cast<EditInt&>(*lines[1]->control);
    Q_EMIT a.ChangedValue(5);
    EXPECT_EQ(object.journal, (std::vector<String>{"Changed", "object a", "Changed", "ResourcedChanged a"}));
    EXPECT_EQ(object.values.Text("a"), "5");
    // The object changes for another reason: every control follows.
    object.values.SetText("b", "9");
    object.journal.clear();
    // A change made on the object itself reaches control b through NotifyChanged with a single
    // store Changed and no write back to the object.
    object.NotifyChanged();
    EXPECT_EQ(b.Value(), 9);
    EXPECT_EQ(object.journal, std::vector<String>{"Changed"});
    object.journal.clear();
    // An empty key writes the whole object (object all), and the announcement carries the empty
    // key.
    form.UpdateResourced("");
    EXPECT_EQ(object.journal, (std::vector<String>{"object all", "Changed", "ResourcedChanged "}));
    try {
        // A key with no control in the form throws, naming the key in parentheses.
        form.UpdateResourced("missing");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Key not found (missing)");
    }
}

TEST(PandoraTest, RefusesAMissingDescriptionAndEntriesThatAreNoDescription) {
    struct Case {
        const char* what;
        bool null_description;
        const char* entry;  // a text entry in place of a nested description
    };
    // A null edit description and a text entry where a nested description belongs both fail
    // construction with the same message.
    const Case cases[] = {{"null description", true, nullptr}, {"text entry", false, "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Edited object("x=1");
        object.null_description = c.null_description;
        if (c.entry) object.description.SetText(c.entry, "int");
        try {
            Pandora form({}, &object);
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Returning a NULL pointer");
        }
    }
}

TEST(PandoraTest, HelpTextAnswersTheMainTopic) {
    Edited object("");
    Pandora form({}, &object);
    // Only the main topic answers with the set help; any other topic gets an empty text.
    form.SetHelp("<p>Light</p>");
    EXPECT_EQ(form.HelpText("main"), "<p>Light</p>");
    EXPECT_EQ(form.HelpText("other"), "");
}

// A form with an open section A and, inside it, a closed section B.
class PandoraSectionsTest : public ::testing::Test {
protected:
    // Showing the form and waiting until it is exposed gives the headers real geometry, so clicks
    // and grabs hit painted pixels.
    PandoraSectionsTest() : object_("a=1,b=2") {
        object_.Describe("a", {{"type", "int"}, {"section", "+A"}}).Describe("b", {{"type", "int"}, {"section", "A::B"}});
        form_ = std::make_unique<Pandora>(WidgetArguments{}, &object_);
        form_->resize(400, 300);
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    // x = 20 lies inside the form's left part, and y picks the header or row that is hit.
    void ClickAt(int y) { QTest::mouseClick(form_.get(), Qt::LeftButton, {}, QPoint(20, y)); }
    int HeaderMiddle(const Pandora::Section& section) { return section.header->geometry().center().y(); }
    // Sections()[1] is B, and its first line's control is the row for b.
    QWidget* RowOfB() { return Lines(form_->Sections()[1]->children)[0]->control; }

    Edited object_;
    std::unique_ptr<Pandora> form_;
};

// Each click on B's header flips B and shows or hides b's row, while A stays open throughout.
TEST_F(PandoraSectionsTest, AClickOnAHeaderOpensAndClosesItsSection) {
    const Pandora::Section& b = *form_->Sections()[1];
    EXPECT_FALSE(RowOfB()->isVisible());
    ClickAt(HeaderMiddle(b));
    EXPECT_TRUE(b.open);
    EXPECT_TRUE(RowOfB()->isVisible());
    ClickAt(HeaderMiddle(b));
    EXPECT_FALSE(b.open);
    EXPECT_FALSE(RowOfB()->isVisible());
    ClickAt(form_->height() - 2);  // below every header: nothing toggles
    EXPECT_FALSE(b.open);
    EXPECT_TRUE(form_->Sections()[0]->open);
}

TEST_F(PandoraSectionsTest, HeadersAreFilledByDepthWithMinusAndPlusSigns) {
    const QImage image = form_->grab().toImage();
    const int big_h = form_->HeaderHeight();
    // The expander size s is 0.55 of the header height, floored to an even number and reduced by
    // 1, so it is odd. A height of 20 gives 11, then 10, then 9, and s/2 = 4 lands on the middle
    // pixel.
    const int s = (static_cast<int>(0.55 * big_h) / 2) * 2 - 1;
    struct Case {
        int section;
        QColor fill;
        bool plus;
    };
    // A at depth 0 and B at depth 1 expect different fills, and only the closed B shows a plus.
    const Case cases[] = {{0, QColor::fromHsv(208, 142, 102), false}, {1, QColor::fromHsv(218, 142, 122), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        const Pandora::Section& section = *form_->Sections()[c.section];
        const QRect frame = form_->SectionFrame(section);
        // x0 and y0 place the expander box from the frame's left and top, in fractions of the
        // header height.
        const int x0 = frame.left() + static_cast<int>(0.4 * big_h);
        const int y0 = frame.top() + static_cast<int>(0.75 * big_h);
        // Inside the header bar, past the title.
        EXPECT_EQ(image.pixelColor(frame.right() - 8, frame.top() + big_h / 2).rgb(), c.fill.rgb());
        // The expander box and its bar are white; the upright only in a plus.
        EXPECT_EQ(image.pixelColor(x0, y0 - s / 2).rgb(), QColor(Qt::white).rgb());
        EXPECT_EQ(image.pixelColor(x0 + 2, y0 - s / 2 - 1).rgb(), QColor(Qt::white).rgb());
        // This point, s/2 right of x0 and 3 above y0, lies on the plus's upright, which the open A
        // lacks. Two pixels further right is fill in both sections.
        EXPECT_EQ(image.pixelColor(x0 + s / 2, y0 - 3).rgb(), (c.plus ? QColor(Qt::white) : c.fill).rgb());
        EXPECT_EQ(image.pixelColor(x0 + s / 2 + 2, y0 - 3).rgb(), c.fill.rgb());
    }
}

}  // namespace
}  // namespace Nelo::Facet::Dialogue

#include "pandora_test.moc"
