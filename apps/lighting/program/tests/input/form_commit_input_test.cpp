// The main window with a number typed into the attributes panel and not yet
// committed: Save, Quit and closing the window take the typed number first.
// Real keys and clicks from xdotool on the test display.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QtCore/QStringList>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "apps/lighting/program/document_window.h"
#include "apps/lighting/program/tests/support/program_run.h"
#include "apps/lighting/program/tests/support/scene_files.h"
#include "apps/lighting/scene/object.h"
#include "apps/lighting/ui/inspector.h"
#include "base/resources.h"
#include "core/tests/outside_tools.h"
#include "facet/data/data_system.h"
#include "facet/forms/edit_number.h"
#include "facet/forms/form_item.h"
#include "facet/forms/pandora.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo::Kestrel {
namespace form_commit_input_test {

using Nelo::testing::WaitUntil;
using Nelo::testing::Xdotool;

// The fixture drives a shown main window with real input: the light "key" is selected, and its
// intensity field in the attributes panel is found.
class FormCommitInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without xdotool the test fails when missing tools must fail; otherwise it is skipped.
        if (!Xdotool({"version"})) {
            if (Nelo::testing::MissingToolsFail()) FAIL() << "install xdotool";
            GTEST_SKIP() << "install xdotool";
        }
        path_ = folder_.WriteScene(testing::SceneRib());
        window_ = std::make_unique<DocumentWindow>(false, nullptr, LocationFromUrl(path_));
        ASSERT_TRUE(Nelo::testing::ShowAt(*window_, 0, 0));
        Document& document = window_->GetSceneDocument();
        light_ = document.GetScene().Find("key");
        // Selecting the light makes the inspector build its form, which may come later, hence the
        // wait for Form().
        document.AddToSelection(light_);
        Inspector* inspector = window_->findChild<Inspector*>();
        ASSERT_NE(inspector, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return inspector->Form() != nullptr; }));
        // The form item whose key is "intensity" is either the EditNumber itself or holds it as a
        // child.
        for (QWidget* control : inspector->Form()->findChildren<QWidget*>()) {
            const auto* item = dynamic_cast<const Facet::Dialogue::Item*>(control);
            if (item == nullptr || item->Key() != "intensity") continue;
            field_ = qobject_cast<Facet::EditNumber*>(control);
            if (field_ == nullptr) field_ = control->findChild<Facet::EditNumber*>();
        }
        ASSERT_NE(field_, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return field_->isVisible(); }));
    }

    // Clicks into the intensity field and types the number, without Return.
    void TypeIntensity(const char* number) {
        // The click gives the field focus, and ctrl+a selects the old text so that the typed
        // number replaces it; Edited() then means typed but not yet committed.
        ASSERT_TRUE(Nelo::testing::PointInto(*field_, {field_->width() / 2, field_->height() / 2}));
        ASSERT_TRUE(Xdotool({"click", "1"}));
        ASSERT_TRUE(WaitUntil([&] { return field_->hasFocus(); }));
        ASSERT_TRUE(Xdotool({"key", "ctrl+a"}));
        ASSERT_TRUE(Xdotool({"type", number}));
        ASSERT_TRUE(WaitUntil([&] { return field_->Edited(); }));
    }

    // The attribute's text, which changes only once the field commits.
    String Intensity() const { return light_->Text("intensity"); }

    testing::SceneFolder folder_;
    std::string path_;
    std::unique_ptr<DocumentWindow> window_;
    Object* light_ = nullptr;
    Facet::EditNumber* field_ = nullptr;
};

TEST_F(FormCommitInputTest, SaveWritesTheNumberBeingTyped) {
    TypeIntensity("7");
    ASSERT_TRUE(Xdotool({"key", "alt+s"}));
    const std::string saved = path_ + ".res";
    // Saving writes the values next to the scene as "<path>.res"; a 20 second limit leaves the
    // program time to write it.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(saved); }, 20000));
    Resources values;
    values.Load(saved, false);
    EXPECT_EQ(values.Text("key->intensity"), "7");
    EXPECT_EQ(Intensity(), "7");
    // After the save the number is committed, so the field is no longer edited, yet it keeps the
    // focus.
    EXPECT_FALSE(field_->Edited());
    EXPECT_TRUE(field_->hasFocus());
    Nelo::testing::PointAway();
}

// Alt+Q and closing the window through the window manager must each commit the typed number before
// anything else happens.
TEST_F(FormCommitInputTest, QuitAndClosingTheWindowTakeTheNumberBeingTyped) {
    TypeIntensity("8");
    ASSERT_TRUE(Xdotool({"key", "alt+q"}));
    EXPECT_TRUE(WaitUntil([&] { return Intensity() == "8"; })) << Intensity();

    TypeIntensity("9");
    ASSERT_TRUE(testing::CloseWindow(window_->winId()));
    EXPECT_TRUE(WaitUntil([&] { return Intensity() == "9"; })) << Intensity();
    Nelo::testing::PointAway();
}

}  // namespace form_commit_input_test
}  // namespace Nelo::Kestrel
