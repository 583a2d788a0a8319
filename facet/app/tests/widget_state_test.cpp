// Widget state in resource trees: geometry, scroll positions, open branches
// and splitter sizes.

#include <array>

#include <gtest/gtest.h>

#include <QtGui/QScreen>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeWidget>

#include "base/resources.h"
#include "core/tests/scratch_directory.h"
#include "facet/app/widget_state.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo {
namespace {
namespace widget_state_test {

using namespace Facet;

using Entries = std::vector<std::pair<const char*, const char*>>;

// Path keys such as "w->x" create nested entries, which the readers below look up under the bare
// key "w".
Resources Tree(const Entries& entries) {
    Resources resources;
    for (const auto& [key, text] : entries) resources.SetText(key, text);
    return resources;
}

// Keys of the nested entry in the tree's own order; empty when the key is missing or holds no
// tree.
std::vector<String> KeysOf(const Resources& resources, const String& key) {
    Resources* nested = nullptr;
    std::vector<String> keys;
    if (!resources.GetResources(key, nested)) return keys;
    for (const Resource* entry : nested->Entries()) keys.push_back(entry->key);
    return keys;
}

// The nested entry holds exactly these keys, in this order, with these texts.
void ExpectNested(const Resources& resources, const String& key, const Entries& expected) {
    // Each text is checked through its path and then the key list as a whole, so extra or
    // reordered keys fail too.
    std::vector<String> keys;
    for (const auto& [name, text] : expected) {
        keys.push_back(name);
        EXPECT_EQ(resources.Text(key + "->" + name), text) << name;
    }
    EXPECT_EQ(KeysOf(resources, key), keys);
}

// Geometry is written as x, y, width, height in that order, and a child widget reading it gets
// exactly that rectangle back.
TEST(WidgetGeometryTest, AChildWidgetWritesANestedEntryInOrder) {
    QWidget parent;
    QWidget child(&parent);
    child.setGeometry(0, 32, 1355, 838);
    Resources resources;
    WriteWidgetGeometry(child, resources, "window");
    ExpectNested(resources, "window", {{"x", "0"}, {"y", "32"}, {"width", "1355"}, {"height", "838"}});

    QWidget other(&parent);
    other.setGeometry(5, 6, 70, 80);
    ReadWidgetGeometry(other, resources, "window");
    EXPECT_EQ(other.geometry(), QRect(0, 32, 1355, 838));
}

// Position is read only when x is present, and size only when width is present; a missing y or
// height keeps the widget's own value. Example: only w->x=5 on (10,20,30,40) gives (5,20,30,40),
// while y and height alone change nothing.
TEST(WidgetGeometryTest, EachPairIsReadOnlyWhenItsFirstKeyIsThere) {
    struct Case {
        Entries entries;
        QRect expected;
    };
    const Case cases[] = {
        {{{"w->width", "300"}, {"w->height", "200"}}, QRect(10, 20, 300, 200)},  // resized, not moved
        {{{"w->x", "1"}, {"w->y", "2"}}, QRect(1, 2, 30, 40)},
        {{{"w->y", "2"}, {"w->height", "7"}}, QRect(10, 20, 30, 40)},  // neither first key: nothing
        {{{"w->x", "5"}}, QRect(5, 20, 30, 40)},                       // keeps its own y
        {{{"w->width", "50"}}, QRect(10, 20, 50, 40)},
        // Not numbers read as 0, a number's prefix as the number.
        {{{"w->x", "abc"}, {"w->y", "-3"}, {"w->width", "12"}, {"w->height", "9x"}}, QRect(0, -3, 12, 9)},
        {{}, QRect(10, 20, 30, 40)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A fresh parent for each case, so every child starts at (10,20,30,40) and is never a
        // window.
        QWidget parent;
        QWidget widget(&parent);
        widget.setGeometry(10, 20, 30, 40);
        ReadWidgetGeometry(widget, Tree(cases[i].entries), "w");
        EXPECT_EQ(widget.geometry(), cases[i].expected) << "case " << i;
    }
}

// A stored window larger than the screen, or off it, would take gigabytes
// of backing store or vanish: windows are kept on the available area.
TEST(WidgetGeometryTest, AWindowIsClampedToTheAvailableScreenArea) {
    // True when the stored size is at least the whole available area, so the clamped window must
    // equal it.
    struct Case {
        Entries entries;
        bool fits_whole_area;
    };
    const Case cases[] = {
        {{{"window->x", "0"}, {"window->y", "0"}, {"window->width", "32767"}, {"window->height", "32767"}}, true},
        {{{"window->x", "50000"}, {"window->y", "-50000"}, {"window->width", "99999"}, {"window->height", "7"}}, false},
        {{{"window->x", "-32768"}, {"window->y", "32767"}}, false},
        {{{"window->width", "-5"}, {"window->height", "0"}}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        QWidget window;
        window.setGeometry(10, 20, 30, 40);
        // The area comes from the window's own screen, before reading moves the window.
        const QRect area = window.screen()->availableGeometry();
        ReadWidgetGeometry(window, Tree(cases[i].entries), "window");
        const QRect placed(window.pos(), window.size());
        EXPECT_TRUE(area.contains(placed)) << "case " << i << ": " << placed.x() << " " << placed.y() << " "
                                           << placed.width() << " x " << placed.height();
        // Case four stores width -5, yet the window must still be at least 1 wide.
        EXPECT_GE(window.width(), 1) << "case " << i;
        // Only the 32767 by 32767 case must fill the area exactly; the others need only lie inside
        // it.
        if (cases[i].fits_whole_area) {
            EXPECT_EQ(window.size(), area.size()) << "case " << i;
        }
    }
}

// Positions are written as x then y; a tree holding only y moves only the vertical bar, so x stays
// at 120.
TEST(ScrollViewStateTest, PositionsRoundTripAndAMissingCoordinateStays) {
    QScrollArea area;
    area.resize(100, 100);
    // 1000 by 1000 content in a 100 by 100 area leaves both bars room for 120 and 340.
    auto* content = new QWidget;
    content->resize(1000, 1000);
    area.setWidget(content);
    area.horizontalScrollBar()->setValue(120);
    area.verticalScrollBar()->setValue(340);
    Resources resources;
    WriteScrollViewState(area, resources, "scroll");
    ExpectNested(resources, "scroll", {{"x", "120"}, {"y", "340"}});

    area.horizontalScrollBar()->setValue(0);
    area.verticalScrollBar()->setValue(0);
    ReadScrollViewState(area, resources, "scroll");
    EXPECT_EQ(area.horizontalScrollBar()->value(), 120);
    EXPECT_EQ(area.verticalScrollBar()->value(), 340);

    ReadScrollViewState(area, Tree({{"scroll->y", "55"}}), "scroll");
    EXPECT_EQ(area.horizontalScrollBar()->value(), 120);
    EXPECT_EQ(area.verticalScrollBar()->value(), 55);
}

// Lights (open) holding Key (closed, with a leaf) and a leaf Fill; Cameras
// (closed) holding Main (closed, with a leaf).
class ListViewStateTest : public ::testing::Test {
protected:
    // Called again after each clear in the reading test, so the item pointers are set anew for
    // every case; only Lights starts expanded.
    void SetUp() override {
        lights = new QTreeWidgetItem(&tree, QStringList{"Lights"});
        key = new QTreeWidgetItem(lights, QStringList{"Key"});
        new QTreeWidgetItem(key, QStringList{"Bulb"});
        new QTreeWidgetItem(lights, QStringList{"Fill"});
        cameras = new QTreeWidgetItem(&tree, QStringList{"Cameras"});
        main = new QTreeWidgetItem(cameras, QStringList{"Main"});
        new QTreeWidgetItem(main, QStringList{"Lens"});
        lights->setExpanded(true);
    }
    QTreeWidget tree;
    QTreeWidgetItem* lights = nullptr;
    QTreeWidgetItem* key = nullptr;
    QTreeWidgetItem* cameras = nullptr;
    QTreeWidgetItem* main = nullptr;
};

// Only items with children are written, under their texts joined by '-' from the top, each with
// "true" or "false" for its open state; Bulb, Fill and Lens are absent.
TEST_F(ListViewStateTest, BranchesAreWrittenByPathAndLeavesAreNot) {
    Resources resources;
    WriteListViewState(tree, resources, "tree");
    ExpectNested(resources, "tree",
                 {{"Lights", "true"}, {"Lights-Key", "false"}, {"Cameras", "false"}, {"Cameras-Main", "false"}});
}

// A stored text opens its branch only when it begins with lowercase t: "true" and "tomorrow" open,
// while "True", "yes" and "" close. A branch with no stored text stays as it was unless force is
// set, and then it takes open. Key may open inside a closed Lights.
TEST_F(ListViewStateTest, ReadingOpensOnATextBeginningWithT) {
    struct Case {
        Entries entries;
        bool force;
        bool open;
        // Lights, Key, Cameras, Main afterwards
        std::array<bool, 4> expanded;
    };
    const Case cases[] = {
        {{}, false, false, {true, false, false, false}},  // nothing stored, no force: as they were
        {{}, true, false, {false, false, false, false}},
        {{}, true, true, {true, true, true, true}},
        {{{"tree->Lights", "false"}, {"tree->Lights-Key", "true"}}, false, false, {false, true, false, false}},
        {{{"tree->Lights", ""}, {"tree->Cameras", "tomorrow"}, {"tree->Cameras-Main", "True"}},
         true,
         true,
         {false, true, true, false}},
        {{{"tree->Cameras", "yes"}}, false, true, {true, false, false, false}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // clear deletes the items, so SetUp rebuilds them and every case starts with only Lights
        // open.
        tree.clear();
        SetUp();
        int notices = 0;
        // Counts the signals that expanding or collapsing would send; the test expects reading to
        // change state without any.
        QObject::connect(&tree, &QTreeWidget::itemExpanded, [&] { ++notices; });
        QObject::connect(&tree, &QTreeWidget::itemCollapsed, [&] { ++notices; });
        ReadListViewState(tree, Tree(c.entries), "tree", c.force, c.open);
        const std::array<bool, 4> expanded{lights->isExpanded(), key->isExpanded(), cameras->isExpanded(),
                                           main->isExpanded()};
        EXPECT_EQ(expanded, c.expanded) << "case " << i << " force " << c.force << " open " << c.open;
        EXPECT_EQ(notices, 0);
        // Drops the counting lambdas so the next case's connections start from zero.
        tree.disconnect();
    }
}

// Splitters are listed depth first, parents before children, under their ancestors' object names
// joined by '-'; a splitter without a name is listed as "unnamed". Written sizes are separated by
// spaces and read back across any whitespace.
TEST(SplitterSizesTest, NestedSplittersAreWrittenParentsFirstAndReadBack) {
    QWidget window;
    window.resize(600, 400);
    auto* box = new QWidget(&window);
    box->setObjectName("box");
    auto* outer = new QSplitter(Qt::Horizontal, box);
    outer->setObjectName("outer");
    auto* inner = new QSplitter(Qt::Vertical, outer);
    inner->setObjectName("inner");
    outer->addWidget(new QWidget);
    inner->addWidget(new QWidget);
    inner->addWidget(new QWidget);
    auto* loose = new QSplitter(&window);  // no name
    loose->addWidget(new QWidget);
    // Room for exactly the sizes read below besides the handles.
    box->setGeometry(0, 0, 400, 300);
    // Width 300 plus one handle, so both {100, 200} and the 120 180 read later fit without Qt
    // rescaling them.
    outer->setGeometry(0, 0, 300 + outer->handleWidth(), 200);
    ASSERT_TRUE(testing::ShowAt(window, 40, 40));
    outer->setSizes({100, 200});
    inner->setSizes({60, 140});

    SplitterList found;
    // With the empty prefix the paths carry no leading separator.
    CollectSplitters(window, "", found);
    std::vector<String> paths;
    for (const auto& entry : found) paths.push_back(entry.first);
    EXPECT_EQ(paths, (std::vector<String>{"box-outer", "box-outer-inner", "unnamed"}));

    Resources resources;
    WriteSplitterSizes(window, resources, "split");
    EXPECT_EQ(KeysOf(resources, "split"), (std::vector<String>{"box-outer", "box-outer-inner", "unnamed"}));
    const String outer_sizes = resources.Text("split->box-outer");
    // Only the space between the sizes is checked here, not their values.
    EXPECT_EQ(outer_sizes.find(' ') == String::npos, false) << outer_sizes;

    // Worked: with handle width h, the inner panes share 200 - h, so 50 leaves 150 - h for the
    // second.
    const int rest = 200 - inner->handleWidth() - 50;  // the inner splitter is as high as the outer one
    // Padding, a carriage return and a newline around and between the numbers all count as
    // separators.
    const String inner_text = " 50 \r\n " + std::to_string(rest) + " ";
    const Resources wanted = Tree({{"split->box-outer", "120\t180"}, {"split->box-outer-inner", inner_text.c_str()}});
    ReadSplitterSizes(window, wanted, "split");
    EXPECT_EQ(outer->sizes(), (QList<int>{120, 180}));
    EXPECT_EQ(inner->sizes(), (QList<int>{50, rest}));
    // Writing again gives single spaces, "120 180", whatever whitespace was read.
    Resources written;
    WriteSplitterSizes(window, written, "split");
    EXPECT_EQ(written.Text("split->box-outer"), "120 180");
    EXPECT_EQ(written.Text("split->box-outer-inner"), "50 " + std::to_string(rest));
}

}  // namespace widget_state_test
}  // namespace
}  // namespace Nelo
