// The objects panel and the attributes panel over a document loaded from a
// RIB fixture: the rows, selecting by click, and the form of the first
// selected object, which keeps the panel's width and reports every edit.

#include <QtCore/QPointer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "apps/lighting/ui/inspector.h"
#include "apps/lighting/ui/object_window.h"
#include "apps/lighting/ui/tests/document/document_testing.h"
#include "facet/forms/pandora.h"
#include "facet/forms/slider.h"
#include "facet/forms/slider_bar.h"
#include "facet/forms/value_controls.h"
#include "facet/qt/qt_string.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo::Kestrel {
namespace panels_test {

class PanelsTest : public testing::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        CopyScene("lights.rib");
        document = Open();
    }

    // Clicks the row's centre, as the user does.
    static void Click(ObjectWindow& list, int row) {
        const QRect place = list.visualItemRect(list.item(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, place.center());
    }

    std::unique_ptr<Document> document;
};

TEST_F(PanelsTest, TheObjectsPanelListsTheSceneAndAClickSelectsOneObject) {
    ObjectWindow list({nullptr, "objects"}, document.get());
    EXPECT_EQ(list.objectName(), "objects");
    const auto& objects = document->GetScene().objects;
    ASSERT_EQ(list.count(), 3);
    // Scene order: the camera first, then the lights.
    std::vector<std::string> rows;
    for (int k = 0; k < list.count(); ++k) rows.push_back(Facet::FromQString(list.item(k)->text()));
    EXPECT_EQ(rows, (std::vector<std::string>{"Untitled", "Key Light", "Fill Light"}));
    for (int k = 0; k < list.count(); ++k)
        EXPECT_EQ(dynamic_cast<ObjectWindow::Item*>(list.item(k))->object, objects[std::size_t(k)]);
    list.resize(200, 200);
    ASSERT_TRUE(Nelo::testing::ShowAt(list, 10, 10));
    int changes = 0;
    QObject::connect(document.get(), &Document::SelectionChanged, [&] { ++changes; });
    // Something already selected is replaced: exactly the clicked object.
    document->AddToSelection(objects[0]);
    document->AddToSelection(objects[2]);
    changes = 0;
    Click(list, 1);
    EXPECT_EQ(document->Selection(), std::vector<Object*>{objects[1]});
    // Cleared, then added.
    EXPECT_EQ(changes, 2);
    // The row already selected: no change, nothing happens.
    Click(list, 1);
    EXPECT_EQ(changes, 2);
    // Through the view's selection model, as keyboard moves do.
    list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(document->Selection(), std::vector<Object*>{objects[2]});
    EXPECT_EQ(ObjectWindow::HelpParagraph(true), "<p></p>");
    EXPECT_EQ(ObjectWindow::HelpParagraph(false), "<p></p><p></p>");
}

TEST_F(PanelsTest, TwoObjectsOfOneNameShowTwoRowsEachSelectingItsOwn) {
    CopyScene("twins.rib");
    document = Open();
    ObjectWindow list({}, document.get());
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(1)->text(), "Twin");
    EXPECT_EQ(list.item(2)->text(), "Twin");
    for (int k : {1, 2, 1}) {
        list.setCurrentRow(k);
        EXPECT_EQ(document->Selection(), std::vector<Object*>{document->GetScene().objects[std::size_t(k)]}) << k;
    }
}

TEST_F(PanelsTest, TheAttributesPanelShowsTheFormOfTheFirstSelectedObject) {
    Inspector inspector({nullptr, "attributes"}, document.get());
    QObject::connect(document.get(), &Document::SelectionChanged, &inspector, &Inspector::UpdateFromDocument);
    inspector.resize(300, 400);
    ASSERT_TRUE(Nelo::testing::ShowAt(inspector, 10, 10));
    EXPECT_EQ(inspector.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Nothing selected: an empty panel.
    EXPECT_EQ(inspector.Form(), nullptr);
    EXPECT_EQ(inspector.widget(), nullptr);
    Object* key = Named(*document, "key_light");
    Object* fill = Named(*document, "fill-light");
    document->ClearSelection();
    document->AddToSelection(key);
    QPointer<Facet::Dialogue::Pandora> first = inspector.Form();
    ASSERT_TRUE(first);
    EXPECT_EQ(inspector.widget(), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), QPoint(0, 0));
    EXPECT_EQ(first->width(), inspector.viewport()->width());
    EXPECT_EQ(first->Store().Text("intensity"), "0.5");
    // A second object added: the first one's form stays.
    document->AddToSelection(fill);
    EXPECT_EQ(inspector.Form(), first.data());
    // Selecting the same object again rebuilds its form.
    document->ClearSelection();
    EXPECT_FALSE(first);
    EXPECT_EQ(inspector.Form(), nullptr);
    document->AddToSelection(key);
    QPointer<Facet::Dialogue::Pandora> second = inspector.Form();
    ASSERT_TRUE(second);
    // Another object: a form of its own, the old one gone.
    document->ClearSelection();
    document->AddToSelection(fill);
    EXPECT_FALSE(second);
    ASSERT_TRUE(inspector.Form());
    EXPECT_EQ(inspector.Form()->Store().Text("intensity"), "0.25");
}

TEST_F(PanelsTest, TheFormFollowsThePanelsWidthAndReportsEdits) {
    Inspector inspector({}, document.get());
    QObject::connect(document.get(), &Document::SelectionChanged, &inspector, &Inspector::UpdateFromDocument);
    inspector.resize(300, 400);
    ASSERT_TRUE(Nelo::testing::ShowAt(inspector, 10, 10));
    Object* key = Named(*document, "key_light");
    document->AddToSelection(key);
    Facet::Dialogue::Pandora* form = inspector.Form();
    ASSERT_TRUE(form);
    const int height = form->height();
    for (int width : {500, 220, 340}) {
        inspector.resize(width, 300);
        ASSERT_TRUE(Nelo::testing::WaitUntil([&] { return inspector.viewport()->width() == form->width(); }))
            << width;
        EXPECT_EQ(form->height(), height) << width;
        EXPECT_EQ(form->sizeHint().width(), inspector.viewport()->width()) << width;
    }
    // An edit goes into the object and repaints the views.
    int contents = 0;
    QObject::connect(document.get(), &Document::ContentsChanged, [&] { ++contents; });
    form->Store().SetText("intensity", "0.875");
    form->UpdateResourced("intensity");
    EXPECT_EQ(key->Text("intensity"), "0.875");
    EXPECT_EQ(contents, 1);
    EXPECT_EQ(Inspector::HelpParagraph(true), "<p></p>");
    EXPECT_EQ(Inspector::HelpParagraph(false), "<p></p><p></p>");
}

// The values a scene gives (its RIB, a shader's default, a right click on a
// slider, which resets it to 0) come back after a save and two reopens as
// they were, also outside the hard range of the slider of every float
// without a description of its own (0.001 to 200), and without a warning:
// the objects hold them, which the renderer receives, and the file.
TEST_F(PanelsTest, ValuesOutsideTheSlidersRangeComeBackAsTheSceneGaveThem) {
    scratch_.Write("scene.rib", "Option \"searchpath\" \"shader\" [\"" + testing::DocumentData() +
                                    "\"]\n"
                                    "Projection \"perspective\" \"fov\" [40]\n"
                                    "WorldBegin\n"
                                    "Attribute \"identifier\" \"name\" [\"key\"]\n"
                                    "LightSource \"pointlight\" 1 \"intensity\" [500]\n"
                                    "Attribute \"identifier\" \"name\" [\"off\"]\n"
                                    "LightSource \"pointlight\" 2 \"intensity\" [0]\n"
                                    "Attribute \"identifier\" \"name\" [\"faint\"]\n"
                                    "LightSource \"falloff\" 3 \"intensity\" [0.0005]\n"
                                    "Attribute \"identifier\" \"name\" [\"negative\"]\n"
                                    "LightSource \"falloff\" 4 \"intensity\" [-0.25]\n"
                                    "Attribute \"identifier\" \"name\" [\"reset\"]\n"
                                    "LightSource \"falloff\" 5 \"intensity\" [2]\n"
                                    "WorldEnd\n");
    const struct {
        const char* object;
        const char* parameter;
        const char* value;
    } cases[] = {
        {"key", "intensity", "500"},       {"off", "intensity", "0"},     {"faint", "intensity", "0.0005"},
        {"negative", "intensity", "-0.25"}, {"faint", "falloff", "0"},  // the shader's default
        {"reset", "intensity", "0"},                                    // a right click
    };
    {
        document = Open();
        Inspector inspector({}, document.get());
        QObject::connect(document.get(), &Document::SelectionChanged, &inspector, &Inspector::UpdateFromDocument);
        inspector.resize(300, 400);
        ASSERT_TRUE(Nelo::testing::ShowAt(inspector, 10, 10));
        Object* reset = Named(*document, "reset");
        ASSERT_NE(reset, nullptr);
        document->AddToSelection(reset);
        ASSERT_TRUE(inspector.Form());
        Facet::Dialogue::FloatSlider* slider = nullptr;
        for (auto* found : inspector.Form()->findChildren<Facet::Dialogue::FloatSlider*>())
            if (found->Key() == "intensity") slider = found;
        ASSERT_NE(slider, nullptr);
        QTest::mouseClick(slider->Bar(), Qt::RightButton);
        EXPECT_EQ(reset->Text("intensity"), "0");
        document->SaveTo(At(ScenePath()));
    }
    for (int reopen = 1; reopen <= 2; ++reopen) {
        SCOPED_TRACE(reopen);
        const Resources saved(ResourcePath());
        ::testing::internal::CaptureStderr();
        document = Open();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.object) + " " + c.parameter);
            EXPECT_EQ(saved.Text(std::string(c.object) + "->" + c.parameter), c.value);
            ASSERT_NE(Named(*document, c.object), nullptr);
            EXPECT_EQ(Named(*document, c.object)->Text(c.parameter), c.value);
        }
        document->SaveTo(At(ScenePath()));
    }
}

// An object whose edit description the form refuses: an entry of text.
class Undescribable : public Object {
public:
    Resources* EditResources() const override { return new Resources("intensity=1", true); }
};

TEST_F(PanelsTest, AnObjectTheFormRefusesLeavesTheEarlierFormAndIsTriedAgain) {
    Inspector inspector({}, document.get());
    auto* refused = new Undescribable;
    document->GetScene().objects.Append(refused);
    Object* key = Named(*document, "key_light");
    document->AddToSelection(key);
    inspector.UpdateFromDocument();
    QPointer<Facet::Dialogue::Pandora> form = inspector.Form();
    ASSERT_TRUE(form);
    document->ClearSelection();
    document->AddToSelection(refused);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Nelo::testing::MessageOf([&] { inspector.UpdateFromDocument(); }), "Returning a NULL pointer")
            << attempt;
        EXPECT_EQ(inspector.Form(), form.data()) << attempt;
    }
    // The shown object is still the key light: its form stays.
    document->ClearSelection();
    document->AddToSelection(key);
    inspector.UpdateFromDocument();
    EXPECT_EQ(inspector.Form(), form.data());
}

// A refused description names the object and the parameter it came from,
// also inside a nested description.
TEST_F(PanelsTest, ARefusedDescriptionNamesItsObjectAndParameter) {
    struct Refused : Object {
        explicit Refused(const char* description) : text(description) { name = "rim_light"; }
        Resources* EditResources() const override { return new Resources(text, true); }
        String text;
    };
    const struct {
        const char* description;
        const char* parameter;
    } cases[] = {
        {"shadows={type=check} intensity=1", "intensity"},
        {"shadow={_edit=\"\" blur={type=float} samples=4}", "shadow->samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        Inspector inspector({}, document.get());
        auto* refused = new Refused(c.description);
        document->GetScene().objects.Append(refused);
        document->ClearSelection();
        document->AddToSelection(refused);
        std::string messages;
        try {
            inspector.UpdateFromDocument();
        } catch (const Exception& failure) {
            for (const String& message : failure.Messages()) messages += message + "|";
        }
        EXPECT_EQ(messages, std::string("Returning a NULL pointer|In the form description of the parameter: ") +
                                c.parameter + "|In the form of the object: rim_light|");
    }
}

}  // namespace panels_test
}  // namespace Nelo::Kestrel
