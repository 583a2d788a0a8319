// The icon view of a directory and the Save and Load dialogue around it,
// driven through their slots and synthetic mouse events.

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "core/file_system.h"
#include "core/tests/scratch_directory.h"
#include "facet/data/data_dialogue.h"
#include "facet/data/file_data_system.h"
#include "facet/qt/qt_string.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "facet/qt/tests/support/solid_image.h"
#include "image/image.h"

namespace Nelo {
namespace {
namespace data_dialogue_test {

using Facet::Data::Dialogue;
using Facet::Data::IconView;
using testing::MessageOf;

// A folder with two pictures (icons in their side files) and a text file.
class DataDialogueTest : public ::testing::Test {
protected:
    // Writes three entries, then stores icon pyramids for two of them: 300 x 200 scales to 256 x
    // 170 and halves from there, while 200 x 300 gives 170 x 256, then 85 x 128 and 42 x 64. Each
    // File is destroyed at the end of SetUp, so its side file is written before a test reads the
    // folder.
    void SetUp() override {
        ASSERT_TRUE(scratch.Valid());
        root = AbsolutePath(scratch.Path());
        scratch.Write("beach_day.jpg", "");
        scratch.Write("night_sky.png", "");
        // Twelve bytes, so its size label reads 12; it gets no side file, which leaves its title
        // to the name fallback.
        scratch.Write("readme.txt", "hello, world");
        const File beach(At("beach_day.jpg"));
        beach.SetIcon(testing::SolidImage(300, 200, 240, 200, 80), "main");
        const File night(At("night_sky.png"));
        night.SetIcon(testing::SolidImage(200, 300, 40, 60, 200), "main");
        // A stored title wins over the name, so night_sky.png is labelled 'Stars'.
        night.SetProperty("title", "Stars");
    }
    // Each call makes a fresh location, so each File built from it reads its own metadata store.
    Location At(const String& name) const { return system.LocationFromPath(root + "/" + name); }
    Location Folder() const { return system.LocationFromPath(root); }
    static std::vector<String> Labels(const IconView& view) {
        std::vector<String> labels;
        for (int i = 0; i < view.Number(); ++i) labels.push_back(Facet::FromQString(view.ItemAt(i)->text()));
        return labels;
    }
    static String ChosenUrl(const Dialogue& dialogue) {
        return dialogue.Chosen() ? dialogue.Chosen()->Url() : String("(none)");
    }
    String Url(const String& name) const { return "file://" + root + "/" + name; }

    testing::ScratchDirectory scratch;
    String root;
    // Mutable because the const helpers call its non-const LocationFromPath.
    mutable FileDataSystem system;
};

TEST_F(DataDialogueTest, TheViewListsEveryEntryWithItsTitle) {
    IconView view(Facet::WidgetArguments{}, Folder());
    // The defaults are 256-pixel icons, titles as labels and an empty filter text, with entries in
    // name order.
    EXPECT_EQ(view.Size(), 256);
    EXPECT_EQ(view.Fields(), "title");
    EXPECT_EQ(view.Filter(), "");
    EXPECT_EQ(Labels(view), (std::vector<String>{"Beach Day", "Stars", "Readme"}));
    EXPECT_EQ(view.iconSize(), QSize(256, 256));
    EXPECT_FALSE(view.ItemAt(0)->icon().isNull());
    EXPECT_TRUE(view.ItemAt(2)->icon().isNull());  // no stored icon: only the label
    EXPECT_FALSE(view.ItemAt(0)->flags().testFlag(Qt::ItemIsDragEnabled));
    // An icon smaller than the view's size keeps its own size.
    view.SetSize(512);
    // At 512 the pyramid lookup walks down to the largest stored icon, 256 x 170, and does not
    // scale it up.
    EXPECT_EQ(view.ItemAt(0)->icon().availableSizes(), (QList<QSize>{QSize(256, 170)}));
    view.Size64();
    // At 64 the night sky's 42 x 64 level is picked.
    EXPECT_EQ(view.ItemAt(1)->icon().availableSizes(), (QList<QSize>{QSize(42, 64)}));
}

TEST_F(DataDialogueTest, FiltersMatchMimeTypes) {
    struct Case {
        const char* filter;
        std::vector<String> labels;
    };
    // The cases run in order on one view, so each filter replaces the last.
    const Case cases[] = {
        {"image/*", {"Beach Day", "Stars"}},
        {"text/plain", {"Readme"}},
        {"image/png, text/plain", {"Stars", "Readme"}},
        {"IMAGE/*", {}},  // case-sensitive
        {"*", {"Beach Day", "Stars", "Readme"}},
        {"", {}},  // after another filter: no patterns, nothing listed
    };
    IconView view(Facet::WidgetArguments{}, Folder());
    for (const Case& c : cases) {
        view.SetFilter(c.filter);
        EXPECT_EQ(Labels(view), c.labels) << c.filter;
    }
    // A fresh view whose filter text is already empty keeps its first listing when given an empty
    // filter.
    IconView fresh(Facet::WidgetArguments{}, Folder());
    fresh.SetFilter("");  // already the filter text: nothing changes
    EXPECT_EQ(fresh.Number(), 3);
    scratch.Write("plain", "");
    // 'plain' has no extension and an empty stored type, so Property falls back to
    // 'application/octet-stream'; Fill then relists the folder with it.
    File(At("plain")).SetProperty("mime_type", "");
    fresh.Fill();
    EXPECT_EQ(fresh.Number(), 4);  // "*" takes the octet-stream fallback too
}

TEST_F(DataDialogueTest, PatternsMatchWholeTexts) {
    const PatternList list("image/* ,text/pl?in");
    EXPECT_EQ(list.Number(), 2u);
    EXPECT_TRUE(list.Match("image/jpeg"));
    EXPECT_TRUE(list.Match("image/"));
    EXPECT_TRUE(list.Match("text/plain"));
    // A match must cover the whole text at both ends.
    EXPECT_FALSE(list.Match("text/plain2"));
    EXPECT_FALSE(list.Match("x-image/jpeg"));
    // An empty list has no patterns and matches nothing, not even empty text.
    EXPECT_FALSE(PatternList("").Match(""));
    EXPECT_TRUE(PatternList("*").Match(""));
}

TEST_F(DataDialogueTest, LabelsJoinTheChosenFieldsLineByLine) {
    IconView view(Facet::WidgetArguments{}, Folder());
    // Fields may be split by spaces or commas; each value gets its own line, so 'Beach Day\n0'
    // shows the title above a size of 0 bytes.
    view.SetFields("title size");
    EXPECT_EQ(Labels(view), (std::vector<String>{"Beach Day\n0", "Stars\n0", "Readme\n12"}));
    view.SetFields("author,title");  // the first non-empty value starts the label
    EXPECT_EQ(Labels(view), (std::vector<String>{"Beach Day", "Stars", "Readme"}));
    // No fields gives every item an empty label.
    view.SetFields("");
    EXPECT_EQ(Labels(view), (std::vector<String>{"", "", ""}));
}

TEST_F(DataDialogueTest, IconsGetADarkenedFrameInsideTheirBounds) {
    struct Case {
        int view_size;
        Vector2<int> icon;
        int rings;
    };
    // The cases pair each view size with its frame width: 2 rings at 256, 4 at 512, 8 at 1024.
    const Case cases[] = {
        {256, {64, 48}, 2},
        {512, {16, 16}, 4},
        {512, {5, 3}, 4},  // smaller than twice the rings: every pixel, once
        {1024, {1, 1}, 8},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so an earlier case's icon cannot be found first.
        testing::ScratchDirectory folder;
        const String path = AbsolutePath(folder.Path());
        folder.Write("icon.jpg", "");
        const Location location = system.LocationFromPath(path);
        {
            // Stored straight under the view's size, so the lookup finds it first.
            File file(location.Child("icon.jpg"));
            const Image icon = testing::SolidImage(c.icon.x, c.icon.y, 200, 200, 200);
            // Stored at exactly the view's size; the closing brace destroys the File, writing the
            // side file before the view opens the folder.
            file.SetImageProperty(IconKey("main", c.view_size), &icon);
        }
        IconView view(Facet::WidgetArguments{}, location);
        view.SetSize(c.view_size);
        const QImage picture = view.ItemAt(0)->icon().pixmap(QSize(c.icon.x, c.icon.y)).toImage();
        ASSERT_EQ(picture.size(), QSize(c.icon.x, c.icon.y));
        for (int y = 0; y < c.icon.y; ++y) {
            for (int x = 0; x < c.icon.x; ++x) {
                // The ring is the pixel's distance from the nearest edge: in a 64 x 48 icon, pixel
                // (1, 30) lies on ring 1.
                const int ring = std::min({x, y, c.icon.x - 1 - x, c.icon.y - 1 - y});
                // A frame pixel shows half the grey, 100 of 200, even where rings overlap; the
                // tolerance of 4 allows for JPEG rounding.
                const int expected = ring < c.rings ? 100 : 200;
                const QRgb pixel = picture.pixel(x, y);
                ASSERT_NEAR(qRed(pixel), expected, 4) << c.icon.x << "x" << c.icon.y << " at " << x << "," << y;
                ASSERT_NEAR(qBlue(pixel), expected, 4);
                // Green is not checked; alpha must stay opaque after the darkening.
                ASSERT_EQ(qAlpha(pixel), 255);
            }
        }
    }
}

TEST_F(DataDialogueTest, LeavingAnEntryWritesItsChangedMetadata) {
    {
        IconView view(Facet::WidgetArguments{}, Folder());
        view.ItemAt(2)->file->SetProperty("title", "Read Me First");
        // The change sits in the view's file store; readme.txt has no side file until that store
        // is destroyed with the view.
        EXPECT_FALSE(std::filesystem::exists(root + "/readme.txt.meta"));
    }
    // A new File reads the side file that destroying the view wrote.
    EXPECT_EQ(File(At("readme.txt")).Property("title"), "Read Me First");
}

TEST_F(DataDialogueTest, VanishedEntriesAndDanglingLinksAreLeftOut) {
    // A link whose target does not exist must not show up as a fourth entry.
    std::filesystem::create_symlink(root + "/nowhere.jpg", root + "/dangling.jpg");
    IconView view(Facet::WidgetArguments{}, Folder());
    EXPECT_EQ(Labels(view), (std::vector<String>{"Beach Day", "Stars", "Readme"}));
    // An invalid location raises in the constructor, before any listing.
    EXPECT_EQ(MessageOf([] { IconView invalid(Facet::WidgetArguments{}, Location()); }),
              "Assert failed: location.data_system!=NULL");
}

// Damaged side files cost their entries the metadata, never the folder its
// view: a truncated side file, an icon that does not decode, and a sub-folder
// whose side file does not parse.
TEST_F(DataDialogueTest, DamagedSideFilesLeaveTheirEntriesPlain) {
    std::ifstream in(root + "/beach_day.jpg.meta", std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The side file holds more than 100 bytes, so keeping only its first half cuts off real
    // content.
    ASSERT_GT(stored.size(), 100u);
    std::ofstream(root + "/beach_day.jpg.meta", std::ios::binary) << stored.substr(0, stored.size() / 2);
    std::filesystem::create_directory(root + "/zoo");
    // Text that the side-file parser rejects.
    std::ofstream(root + "/zoo/.meta") << "title={{{{";
    ::testing::internal::CaptureStderr();
    // Both warnings come while the view is built, so stderr is captured around the constructor
    // alone.
    IconView view(Facet::WidgetArguments{}, Folder());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // 'zoo' is still listed, with its name-derived title 'Zoo'.
    EXPECT_EQ(Labels(view), (std::vector<String>{"Beach Day", "Stars", "Readme", "Zoo"}));
    // The truncated store gives the beach picture no icon; the untouched night sky keeps its own.
    EXPECT_TRUE(view.ItemAt(0)->icon().isNull());
    EXPECT_FALSE(view.ItemAt(1)->icon().isNull());
    EXPECT_NE(printed.find("Ignoring the metadata in " + root + "/beach_day.jpg.meta: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Ignoring the metadata in " + root + "/zoo/.meta: "), std::string::npos) << printed;
}

TEST_F(DataDialogueTest, SelectedCopiesTheSelectedLocationsInOrder) {
    IconView view(Facet::WidgetArguments{}, Folder());
    view.setSelectionMode(QAbstractItemView::MultiSelection);
    // Selected in reverse order; Selected returns them in view order, and the caller deletes each
    // location.
    view.ItemAt(2)->setSelected(true);
    view.ItemAt(0)->setSelected(true);
    std::vector<Location*> selected = view.Selected();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0]->Url(), Url("beach_day.jpg"));
    EXPECT_EQ(selected[1]->Url(), Url("readme.txt"));
    for (Location* location : selected) delete location;
}

TEST_F(DataDialogueTest, LoadEnablesOkForExactlyOneEntryAndAcceptsADoubleClick) {
    // The false argument opens the Load form: no name field, and OK waits for a selection.
    Dialogue dialogue(Facet::WidgetArguments{}, Folder(), false, true);
    EXPECT_EQ(dialogue.windowTitle(), "Load");
    EXPECT_EQ(dialogue.NameField(), nullptr);
    EXPECT_FALSE(dialogue.OkButton()->isEnabled());
    EXPECT_GE(dialogue.View()->minimumWidth(), 1000);
    EXPECT_LT(dialogue.OkButton()->x(), dialogue.CancelButton()->x());
    IconView& view = *dialogue.View();
    view.ItemAt(1)->setSelected(true);
    EXPECT_TRUE(dialogue.OkButton()->isEnabled());
    EXPECT_EQ(ChosenUrl(dialogue), Url("night_sky.png"));
    view.clearSelection();
    // Clearing the selection turns OK off again and leaves no choice.
    EXPECT_FALSE(dialogue.OkButton()->isEnabled());
    EXPECT_EQ(ChosenUrl(dialogue), "(none)");

    // Mouse events need the dialogue on screen.
    ASSERT_TRUE(testing::ShowAt(dialogue, 20, 20));
    const QPoint centre = view.visualItemRect(view.ItemAt(0)).center();
    // The click selects the first entry; the double-click on it accepts the dialogue and hides it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(dialogue.result(), QDialog::Accepted);
    EXPECT_FALSE(dialogue.isVisible());
    EXPECT_EQ(ChosenUrl(dialogue), Url("beach_day.jpg"));
}

TEST_F(DataDialogueTest, SaveChoosesTheTypedNameAndASelectedEntryFillsTheField) {
    // The true argument gives the Save form with a name field; the object name comes from the
    // widget arguments.
    Dialogue dialogue(Facet::WidgetArguments{nullptr, "saver", {}}, Folder(), true, true);
    EXPECT_EQ(dialogue.windowTitle(), "Save");
    EXPECT_EQ(dialogue.objectName(), "saver");
    ASSERT_NE(dialogue.NameField(), nullptr);
    EXPECT_FALSE(dialogue.OkButton()->isEnabled());

    // A typed name alone enables OK and names a file that need not exist.
    dialogue.NameField()->setText("new_scene.rib");
    EXPECT_TRUE(dialogue.OkButton()->isEnabled());
    EXPECT_EQ(ChosenUrl(dialogue), Url("new_scene.rib"));

    dialogue.View()->ItemAt(2)->setSelected(true);
    // Selecting an entry copies its name into the field.
    EXPECT_EQ(dialogue.NameField()->text(), "readme.txt");
    EXPECT_EQ(ChosenUrl(dialogue), Url("readme.txt"));
    // No single entry selected any more: the typed name still decides.
    dialogue.View()->clearSelection();
    EXPECT_TRUE(dialogue.OkButton()->isEnabled());
    EXPECT_EQ(ChosenUrl(dialogue), Url("readme.txt"));
    dialogue.NameField()->clear();
    EXPECT_FALSE(dialogue.OkButton()->isEnabled());
    EXPECT_EQ(ChosenUrl(dialogue), "(none)");
    dialogue.NameField()->setText("other.rib");
    // Selecting beach_day.jpg overwrites 'other.rib' in the field, so clearing the selection
    // leaves that name chosen.
    dialogue.View()->ItemAt(0)->setSelected(true);
    dialogue.View()->clearSelection();
    EXPECT_EQ(ChosenUrl(dialogue), Url("beach_day.jpg"));
    EXPECT_TRUE(dialogue.OkButton()->isEnabled());
}

// A name that is not UTF-8 cannot pass through the name field's QString:
// choosing that entry saves over it, not to a new file with U+FFFD in its
// name; typing in the field makes the typed name count again.
TEST_F(DataDialogueTest, SaveKeepsTheBytesOfASelectedNameThatIsNotUtf8) {
    // The byte after 'caf' is not valid UTF-8, so the name cannot survive a round trip through
    // QString.
    const std::string latin1 = "caf\xe9.rib";  // "café" in Latin-1
    scratch.Write(latin1, "old");
    Dialogue dialogue(Facet::WidgetArguments{nullptr, "saver", {}}, Folder(), true, true);
    int at = -1;
    for (int i = 0; i < dialogue.View()->Number(); ++i) {
        // Finds the entry by its location's raw name bytes, since its label cannot hold them.
        if (dialogue.View()->ItemAt(i)->location.Name() == latin1) at = i;
    }
    ASSERT_GE(at, 0);
    dialogue.View()->ItemAt(at)->setSelected(true);
    ASSERT_NE(dialogue.Chosen(), nullptr);
    EXPECT_EQ(dialogue.Chosen()->Url(), Url(latin1));
    dialogue.View()->clearSelection();
    // With the selection cleared, the field text, which now holds a replacement character, does
    // not override the selected bytes.
    EXPECT_EQ(dialogue.Chosen()->Url(), Url(latin1));
    // Editing the field makes its text, replacement character included, the chosen name.
    dialogue.NameField()->setText(dialogue.NameField()->text() + "x");
    EXPECT_EQ(dialogue.Chosen()->Url(), Url(Facet::FromQString(dialogue.NameField()->text())));
}

// Runs action on the dialogue that the static call opens, once it is up.
void WhenModal(const std::function<void(Dialogue&)>& action) {
    // The zero-delay timer fires once the static call's modal event loop runs; waiting for the
    // modal widget covers the gap before the dialogue is shown.
    QTimer::singleShot(0, [action] {
        testing::WaitUntil([] { return QApplication::activeModalWidget() != nullptr; });
        // qobject_cast skips the action when the modal widget is not a Dialogue.
        if (auto* dialogue = qobject_cast<Dialogue*>(QApplication::activeModalWidget())) action(*dialogue);
    });
}

TEST_F(DataDialogueTest, TheStaticCallsHandBackTheChoiceOrLeaveItAlone) {
    // A location that does not exist, to show that Cancel leaves it as it was.
    Location chosen = At("before.rib");
    WhenModal([](Dialogue& dialogue) { dialogue.CancelButton()->click(); });
    // Cancel returns false and leaves chosen untouched.
    EXPECT_FALSE(Dialogue::Load(Folder(), chosen));
    EXPECT_EQ(chosen.Url(), Url("before.rib"));

    WhenModal([](Dialogue& dialogue) {
        dialogue.View()->ItemAt(1)->setSelected(true);
        dialogue.OkButton()->click();
    });
    EXPECT_TRUE(Dialogue::Load(Folder(), chosen));
    EXPECT_EQ(chosen.Url(), Url("night_sky.png"));

    WhenModal([](Dialogue& dialogue) {
        // Typing key by key goes through the field's own signals, as a user would.
        QTest::keyClicks(dialogue.NameField(), "typed.rib");
        dialogue.OkButton()->click();
    });
    EXPECT_TRUE(Dialogue::SaveAs(Folder(), chosen));
    EXPECT_EQ(chosen.Url(), Url("typed.rib"));
    // The returned location carries the typed name as its last component.
    EXPECT_EQ(chosen.Name(), "typed.rib");
}

TEST_F(DataDialogueTest, ADocumentInTheRootGetsAListableFolder) {
    // The parent of '/top_level.rib' is '/', not an empty path, so the view has a folder to list.
    const Location parent = system.LocationFromPath("/top_level.rib").Parent();
    IconView view(Facet::WidgetArguments{}, parent);
    view.SetFilter("directory");
    // Only directories pass the 'directory' filter; the check expects the root to hold at least
    // one.
    EXPECT_GT(view.Number(), 0);
}

}  // namespace data_dialogue_test
}  // namespace
}  // namespace Nelo
