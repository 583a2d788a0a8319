// Actions and the action list: texts and help lines, push, toggle and
// multiple-choice flows, menus, sub-menus and tool bars built from menu texts.

#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QActionGroup>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include "core/tests/scratch_directory.h"
#include "facet/help/help_base.h"
#include "facet/qt/qt_string.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "facet/window/action.h"
#include "facet/window/action_list.h"

namespace Nelo {
namespace {

using Facet::Action;
using Facet::ActionList;
using Facet::BaseAction;
using Facet::FromQString;
using Facet::HelpBase;
using Facet::MultiAction;
using Facet::ToggleAction;
using testing::MessageOf;

// A window with help sections that records what its actions report.
class Window : public QWidget, public HelpBase {
    Q_OBJECT

public:
    // Values reported by push actions through Activate, in arrival order.
    std::vector<int> activated;
    // Booleans reported by toggle actions through Toggle.
    std::vector<bool> toggled;
    // Numbers reported by multiple-choice actions through Select, including those sent while an
    // action is built.
    std::vector<int> selected;

public Q_SLOTS:
    // The signatures match the SLOT texts the tests pass, such as "Activate(int)", which the
    // string-based connection needs.
    void Activate(int value) { activated.push_back(value); }
    void Toggle(bool on) { toggled.push_back(on); }
    void Select(int number) { selected.push_back(number); }
};

// The texts of one help entry, joined by "|"; "(none)" when it is missing.
String EntryTexts(const HelpBase& help, const String& section, const String& entry) {
    // Either lookup failing gives "(none)", so a missing section or entry fails the comparison
    // instead of reaching an end iterator.
    const auto& sections = help.HelpSections().SectionIndex();
    const auto found = sections.find(section);
    if (found == sections.end()) return "(none)";
    const auto entry_found = found->second->entry_index.find(entry);
    if (entry_found == found->second->entry_index.end()) return "(none)";
    // Empty texts stay as empty pieces, so a separator's gap shows as "||" between two lines.
    return Join(entry_found->second->texts, "|");
}

// The menu as text: labels joined by "|", "-" for a separator, a sub-menu as
// its title and its items in braces.
String Layout(const QWidget* menu, const char* open = "{", const char* close = "}") {
    String text;
    for (const QAction* item : menu->actions()) {
        if (!text.empty()) text += "|";
        if (item->isSeparator()) {
            text += "-";
        } else if (item->menu()) {
            // The nested call uses the default braces, so in a bar layout a sub-menu reads
            // "File[Save|Recent{A|B}|Quit]".
            text += FromQString(item->text()) + open + Layout(item->menu()) + close;
        } else {
            text += FromQString(item->text());
        }
    }
    return text;
}

// The bar as text: its menus' items in square brackets.
String BarLayout(const QMenuBar& bar) { return Layout(&bar, "[", "]"); }

// The window is declared before the list, so the list and its actions are destroyed while the
// window still exists.
class ActionTest : public ::testing::Test {
protected:
    // A named menu, so that actions write help lines for it.
    QMenu* NamedMenu(const char* name) {
        // Parented to the window, so each menu made per case is deleted with it.
        auto* menu = new QMenu(&window);
        menu->setObjectName(name);
        return menu;
    }
    // Empty text and menu text make both texts come from the name; help and value are optional.
    Action* Add(const String& name, const String& help = "", int value = -1) {
        return list.AddAction(name, "", "", &window, SLOT(Activate(int)), value, help);
    }

    Window window;
    ActionList list{&window};
};

// Actions

TEST_F(ActionTest, TextsDefaultToTheTitleCaseOfTheName) {
    struct Case {
        const char* name;
        const char* text;
        const char* menu_text;
        const char* shown_text;
        const char* shown_menu_text;
    };
    // Underscores, hyphens and blanks all part words: "field-of view" shows as "Field Of View"; a
    // given text or menu text overrides only its own side.
    const Case cases[] = {
        {"save_workspace_1", "", "", "Save Workspace 1", "Save Workspace 1"},
        {"save", "", "", "Save", "Save"},
        {"field-of view", "", "", "Field Of View", "Field Of View"},
        {"save", "Store", "", "Store", "Store"},
        {"save", "", "Save Document", "Save", "Save Document"},
        {"save", "Store", "Save Document", "Store", "Save Document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + String(" ") + c.text + " " + c.menu_text);
        const BaseAction base(c.name, c.text, c.menu_text, "");
        EXPECT_EQ(base.Text(), c.shown_text);
        EXPECT_EQ(base.MenuText(), c.shown_menu_text);
        // The Qt action shows the menu text in menus and the text on tool
        // buttons and in tool tips.
        Action* action = list.AddAction(c.name, c.text, c.menu_text, nullptr, nullptr, 0, "");
        EXPECT_EQ(FromQString(action->QtAction()->text()), c.shown_menu_text);
        EXPECT_EQ(FromQString(action->QtAction()->iconText()), c.shown_text);
        EXPECT_EQ(FromQString(action->QtAction()->toolTip()), c.shown_text);
        EXPECT_EQ(FromQString(action->QtAction()->objectName()), c.name);
    }
    // The class name shows that BaseAction carries its own meta-object.
    EXPECT_STREQ(BaseAction("a", "", "", "").metaObject()->className(), "Nelo::Facet::BaseAction");
}

TEST_F(ActionTest, HelpLinesOfMenuItems) {
    struct Case {
        const char* menu_text;
        const char* help;
        const char* entry;  // where the help sections put the line
        const char* line;   // what they keep of it
    };
    // The help gets a capital first letter and a closing period unless it has one; "%s and %n"
    // comes through unformatted.
    const Case cases[] = {
        {"Save", "save the document", "_9", "<code>Save</code>[S][S][S]Save the document."},
        {"Quit", "Quit.", "_9", "<code>Quit</code>[S][S][S]Quit."},
        {"Revert", "", "_9", "<code>Revert</code>[S][S][S]"},
        {"Close", "x", "_9", "<code>Close</code>[S][S][S]X."},
        {"Keep", "%s and %n", "_9", "<code>Keep</code>[S][S][S]%s and %n."},
        // A ":" moves the split: the help sections read an entry name.
        {"Open: recent", "open one", "<code>Open", " recent</code>[S][S][S]Open one."},
        {"Load", "files: all", "<code>Load</code>[S][S][S]Files", " all."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu_text);
        // Clearing the sections lets each case read only the line it wrote.
        window.HelpSections().Clear();
        // Every case reuses the name "item"; the list keeps each one and maps the last.
        Action* action = list.AddAction("item", "", c.menu_text, nullptr, nullptr, 0, c.help);
        action->AddToMenu(NamedMenu("File"), &list);
        EXPECT_EQ(EntryTexts(window, "File", c.entry), c.line);
    }
}

TEST_F(ActionTest, NoHelpLineWithoutMenuNameOrHelpBase) {
    Action* action = Add("save", "save it");
    QMenu unnamed;
    // A menu without an object name gets the item but no help line.
    action->AddToMenu(&unnamed, &list);
    EXPECT_EQ(Layout(&unnamed), "Save");
    EXPECT_TRUE(window.HelpSections().Sections().Empty());

    // An owner that is no help base, and no help base given.
    QWidget plain;
    ActionList without(&plain);
    // A plain widget is no help base, so the list has none and writes no help.
    EXPECT_EQ(without.GetHelpBase(), nullptr);
    Action* other = without.AddAction("quit", "", "", nullptr, nullptr, 0, "quit");
    QMenu named;
    named.setObjectName("File");
    other->AddToMenu(&named, &without);
    // The item is still added without a help base.
    EXPECT_EQ(Layout(&named), "Quit");

    // A help base given beside the owner wins.
    HelpBase help;
    // The given help base takes the place of the window's.
    ActionList with(&window, &help);
    EXPECT_EQ(with.GetHelpBase(), &help);
    with.AddAction("quit", "", "", nullptr, nullptr, 0, "quit")->AddToMenu(&named, &with);
    EXPECT_EQ(EntryTexts(help, "File", "_9"), "<code>Quit</code>[S][S][S]Quit.");
    EXPECT_TRUE(window.HelpSections().Sections().Empty());
}

TEST_F(ActionTest, PushActionReportsItsValue) {
    Action* action = list.AddAction("save", "", "", QIcon(), QKeySequence("Alt+S"), &window, SLOT(Activate(int)), 7,
                                    "save");
    // A push action's Qt action is a child of the owner window.
    EXPECT_EQ(action->QtAction()->parent(), &window);
    EXPECT_FALSE(action->QtAction()->isCheckable());
    // The text "Alt+S" and the key combination give equal sequences.
    EXPECT_EQ(action->QtAction()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_EQ(action->Value(), 7);
    action->QtAction()->trigger();
    action->QtAction()->trigger();
    // Each trigger reports the stored value 7 again.
    EXPECT_EQ(window.activated, (std::vector<int>{7, 7}));
    EXPECT_STREQ(action->metaObject()->className(), "Nelo::Facet::Action");
    EXPECT_STREQ(action->metaObject()->superClass()->className(), "Nelo::Facet::BaseAction");
}

TEST_F(ActionTest, PushActionInToolBarWritesNoHelp) {
    // Help is passed, so its absence below comes from the tool bar, not from empty help.
    Action* action = Add("save", "save");
    QToolBar bar(&window);
    bar.setObjectName("File");
    action->AddToToolBar(&bar, &list);
    // The tool bar holds the same Qt action the menus would use.
    ASSERT_EQ(bar.actions().size(), 1);
    EXPECT_EQ(bar.actions()[0], action->QtAction());
    EXPECT_TRUE(window.HelpSections().Sections().Empty());
}

TEST_F(ActionTest, QtActionOutlivesTheActionWithTheOwner) {
    QPointer<QAction> qt_action;
    {
        ActionList short_lived(&window);
        // The Qt action belongs to the window and so outlives the short-lived list and the action
        // that forwarded its trigger.
        qt_action = short_lived.AddAction("save", "", "", &window, SLOT(Activate(int)), 1, "")->QtAction();
    }
    ASSERT_FALSE(qt_action.isNull());
    qt_action->trigger();  // reaches nobody
    // Nothing is reported because the object that relayed the trigger is gone.
    EXPECT_TRUE(window.activated.empty());
}

TEST_F(ActionTest, AcceleratorWorksInTheOwnerWindow) {
    Add("save", "", 3)->QtAction()->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    // A shortcut fires only in the active window, so the test shows the window and waits until it
    // is active before the key click.
    ASSERT_TRUE(testing::ShowAt(window, 0, 0));
    window.activateWindow();
    ASSERT_TRUE(testing::WaitUntil([&] { return window.isActiveWindow(); }));
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(window.activated, std::vector<int>{3});
}

TEST_F(ActionTest, ToggleActionNegatesTheBoundBoolean) {
    bool on = false;
    ToggleAction* action = list.AddToggleAction(&on, "grid", "", "", nullptr, SLOT(Toggle(bool)));
    // Unlike push actions, a toggle's Qt action is a child of the toggle action itself.
    EXPECT_EQ(action->QtAction()->parent(), action);
    EXPECT_TRUE(action->QtAction()->isCheckable());
    EXPECT_FALSE(action->QtAction()->isChecked());  // not set from the boolean at first
    EXPECT_EQ(action->Help(), "");

    action->QtAction()->trigger();  // the null receiver became the owner
    EXPECT_TRUE(on);
    EXPECT_TRUE(action->QtAction()->isChecked());

    // The boolean flips whatever the check mark shows.
    on = false;
    action->QtAction()->trigger();
    EXPECT_TRUE(on);
    EXPECT_FALSE(action->QtAction()->isChecked());
    EXPECT_EQ(window.toggled, (std::vector<bool>{true, true}));

    // Update copies the boolean into the check mark; the second call, after the boolean is set
    // false, clears it.
    action->Update();
    EXPECT_TRUE(action->QtAction()->isChecked());
    on = false;
    list.Update();
    EXPECT_FALSE(action->QtAction()->isChecked());
    EXPECT_EQ(window.toggled.size(), 2u);  // Update reports nothing
    EXPECT_STREQ(action->metaObject()->className(), "Nelo::Facet::ToggleAction");
}

TEST_F(ActionTest, ToggleActionInMenusAndToolBars) {
    bool on = true;
    // The menu text "Show Grid" appears in the menu, the empty text gives "Grid" on the tool bar.
    ToggleAction* action = list.AddToggleAction(&on, "grid", "", "Show Grid", QKeySequence("G"), &window,
                                                SLOT(Toggle(bool)));
    EXPECT_EQ(action->QtAction()->shortcut(), QKeySequence(Qt::Key_G));
    QMenu* menu = NamedMenu("View");
    action->AddToMenu(menu, &list);
    EXPECT_EQ(Layout(menu), "Show Grid");
    EXPECT_EQ(EntryTexts(window, "View", "_9"), "<code>Show Grid</code>[S][S][S]");
    QToolBar bar;
    action->AddToToolBar(&bar, &list);
    ASSERT_EQ(bar.actions().size(), 1);
    EXPECT_EQ(FromQString(bar.actions()[0]->iconText()), "Grid");
    // Triggering from the bar flips the bound true to false and reports false.
    bar.actions()[0]->trigger();
    EXPECT_FALSE(on);
    EXPECT_EQ(window.toggled, std::vector<bool>{false});
}

TEST_F(ActionTest, ChoicesAreParsedFromTheChoicesText) {
    struct Case {
        const char* choices;
        const char* labels;        // joined by "|"
        const char* numbers;       // joined by " "
        const char* object_names;  // joined by "|"
    };
    // Empty parts are skipped; a part without ":" gets number 0 and an empty object name; " 7x"
    // reads as 7 and "abc" as 0; "a:1:2" splits at the first ":".
    const Case cases[] = {
        {"Low:1|High:2", "Low|High", "1 2", "1|2"},
        {"Low:1||High:2|", "Low|High", "1 2", "1|2"},
        {"Plain", "Plain", "0", ""},
        {"a: 7x|b:-3|c:abc|d:", "a|b|c|d", "7 -3 0 0", " 7x|-3|abc|"},
        {"a:1:2", "a", "1", "1:2"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choices);
        // The sentinel 99 matches no choice, so building checks nothing and leaves the integer as
        // it was.
        int value = 99;
        // Built directly rather than through the list, so the null receiver stays null.
        MultiAction action(&value, c.choices, "quality", "", "", nullptr, nullptr);
        Strings labels, names;
        String numbers;
        for (const MultiAction::Choice& choice : action.Choices()) {
            labels.AppendCopy(FromQString(choice.qt_action->text()));
            names.AppendCopy(FromQString(choice.qt_action->objectName()));
            if (!numbers.empty()) numbers += " ";
            numbers += String(choice.number);
            EXPECT_TRUE(choice.qt_action->isCheckable());
            // Each choice's Qt action is a child of the action's group.
            EXPECT_EQ(choice.qt_action->parent(), action.Group());
            EXPECT_FALSE(choice.qt_action->isChecked());
        }
        EXPECT_EQ(Join(labels, "|"), c.labels);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(Join(names, "|"), c.object_names);
        EXPECT_EQ(value, 99);
    }
}

TEST_F(ActionTest, MultiActionSelectsTheBoundChoiceWhileBuilt) {
    struct Case {
        int bound;
        std::vector<int> selected;  // during construction
        int checked;                // index of the checked choice, -1 for none
    };
    // Choices: a=1, b=2, c=2.
    const Case cases[] = {
        {1, {1}, 0},
        {2, {2, 2}, 2},  // both turned on in turn; the later stays
        {5, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        window.selected.clear();
        int value = c.bound;
        list.AddMultiAction(&value, "a:1|b:2|c:2", "choice", "", "", nullptr, SLOT(Select(int)));
        auto* action = static_cast<MultiAction*>(list.Find("choice"));
        EXPECT_EQ(window.selected, c.selected);
        EXPECT_TRUE(action->Group()->isExclusive());
        int checked = -1;
        for (std::size_t i = 0; i < action->Choices().size(); ++i)
            if (action->Choices()[i].qt_action->isChecked()) checked = static_cast<int>(i);
        EXPECT_EQ(checked, c.checked);
        // Building reports choices but never writes the bound integer.
        EXPECT_EQ(value, c.bound);
    }
}

TEST_F(ActionTest, MultiActionFollowsTheUserAndTheBoundInteger) {
    int value = 1;
    // The bound 1 selects Low while building, which is why the first report below is 1.
    list.AddMultiAction(&value, "Low:1|Medium:2|High:3", "quality", "", "", &window, SLOT(Select(int)));
    auto* action = static_cast<MultiAction*>(list.Find("quality"));
    EXPECT_STREQ(action->metaObject()->className(), "Nelo::Facet::MultiAction");
    const std::vector<MultiAction::Choice>& choices = action->Choices();

    // Picking High writes its number 3 into the bound integer and moves the check mark there.
    choices[2].qt_action->trigger();
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(choices[2].qt_action->isChecked());
    EXPECT_FALSE(choices[0].qt_action->isChecked());
    choices[2].qt_action->trigger();  // the same choice again is reported again
    EXPECT_EQ(window.selected, (std::vector<int>{1, 3, 3}));

    // Update moves the check mark to the bound number and reports nothing.
    value = 2;
    list.Update();
    EXPECT_TRUE(choices[1].qt_action->isChecked());
    EXPECT_FALSE(choices[2].qt_action->isChecked());
    value = 7;
    action->Update();
    // A bound number without a choice, here 7, leaves every choice unchecked and the integer
    // unchanged.
    for (const MultiAction::Choice& choice : choices) EXPECT_FALSE(choice.qt_action->isChecked());
    EXPECT_EQ(value, 7);
    EXPECT_EQ(window.selected.size(), 3u);
}

TEST_F(ActionTest, MultiActionIsASubMenuInMenusAndAComboBoxInToolBars) {
    int value = 2;
    list.AddMultiAction(&value, "Low:1|High:2", "quality", "Quality", "Render Quality", &window, SLOT(Select(int)));
    auto* action = static_cast<MultiAction*>(list.Find("quality"));
    // Drops the report of 2 made while the action was built.
    window.selected.clear();

    QMenu* menu = NamedMenu("View");
    action->AddToMenu(menu, &list);
    // The menu text titles the sub-menu, and no help line is written for it.
    EXPECT_EQ(Layout(menu), "Render Quality{Low|High}");
    EXPECT_TRUE(window.HelpSections().Sections().Empty());
    // Triggering the sub-menu's first item selects Low, so the bound integer becomes 1.
    menu->actions()[0]->menu()->actions()[0]->trigger();
    EXPECT_EQ(value, 1);

    QToolBar bar;
    action->AddToToolBar(&bar, &list);
    auto* box = bar.findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(FromQString(box->itemText(0)), "Low");
    EXPECT_EQ(FromQString(box->itemText(1)), "High");
    EXPECT_EQ(FromQString(box->toolTip()), "Quality");
    // The box opens on index 0 because Low is checked after the pick above.
    EXPECT_EQ(box->currentIndex(), 0);

    Q_EMIT box->activated(1);  // as a pick of the user
    // The pick writes the second choice's number, 2, and checks it.
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(action->Choices()[1].qt_action->isChecked());
    value = 1;
    action->Update();
    EXPECT_EQ(box->currentIndex(), 0);  // the box follows the check mark
    // Only the two picks are reported; neither Update nor the cleared build report appears.
    EXPECT_EQ(window.selected, (std::vector<int>{1, 2}));
}

// Action list

TEST_F(ActionTest, FindByName) {
    Action* save = Add("save");
    EXPECT_EQ(list.Find("save"), save);
    // RETURN_NULL and CREATE_IF_MISSING both give null here; only RAISE_ERROR raises.
    EXPECT_EQ(list.Find("open", RETURN_NULL), nullptr);
    EXPECT_EQ(list.Find("open", CREATE_IF_MISSING), nullptr);
    EXPECT_EQ(MessageOf([&] { list.Find("open"); }), "Action not found: open");
    // Percent signs in the name appear literally in the message.
    EXPECT_EQ(MessageOf([&] { list.Find("%s%n"); }), "Action not found: %s%n");
    EXPECT_EQ(MessageOf([&] { list.FindMenu("File"); }), "Menu not found: File");
    EXPECT_EQ(list.FindMenu("File", RETURN_NULL), nullptr);
    EXPECT_STREQ(list.metaObject()->className(), "Nelo::Facet::ActionList");
}

TEST_F(ActionTest, NameAddedTwice) {
    bool first = true, second = true;
    // Guarded pointers show below whether the list deleted its actions.
    QPointer<BaseAction> earlier, later;
    {
        ActionList own(&window);
        earlier = own.AddToggleAction(&first, "grid", "", "", nullptr, SLOT(Toggle(bool)));
        later = own.AddToggleAction(&second, "grid", "", "", nullptr, SLOT(Toggle(bool)));
        EXPECT_EQ(own.Find("grid"), later);
        EXPECT_EQ(own.Actions().Number(), 2u);
        // Both booleans are true, so both check marks turn on although only the later action is
        // found by name.
        own.Update();  // reaches both
        EXPECT_TRUE(static_cast<ToggleAction*>(earlier.data())->QtAction()->isChecked());
        EXPECT_TRUE(static_cast<ToggleAction*>(later.data())->QtAction()->isChecked());
    }
    // The destructor deleted both.
    EXPECT_TRUE(earlier.isNull());
    EXPECT_TRUE(later.isNull());
}

class MenuTextTest : public ActionTest {
protected:
    void SetUp() override {
        // Each name gets the help "<name> it", which the expected help lines below build on.
        for (const char* name : {"save", "quit", "a", "b", "x", "y", "z", "workspace_1", "workspace_2", "workspace_3",
                                 "workspace_4", "save_workspace_1", "save_workspace_2", "save_workspace_3",
                                 "save_workspace_4"})
            Add(name, String(name) + " it");
    }
    // The bar is destroyed before the list it is filled by, and the list guards its menu pointers.
    QMenuBar bar;
};

TEST_F(MenuTextTest, DocumentWindowMenus) {
    list.FillMenuBar(&bar,
                     "File:save - quit,Workspace:workspace_1 workspace_2 workspace_3 workspace_4 - save_workspace_1 "
                     "save_workspace_2 save_workspace_3 save_workspace_4",
                     false);
    EXPECT_EQ(BarLayout(bar),
              "File[Save|-|Quit]|Workspace[Workspace 1|Workspace 2|Workspace 3|Workspace 4|-|Save Workspace 1|"
              "Save Workspace 2|Save Workspace 3|Save Workspace 4]");
    EXPECT_EQ(FromQString(list.FindMenu("File")->objectName()), "File");
    EXPECT_EQ(list.FindMenu("File")->parent(), &bar);
    EXPECT_EQ(FromQString(list.FindMenu("Workspace")->title()), "Workspace");

    const auto& sections = window.HelpSections().Sections();
    // One section per top-level menu, in the order of the menu text.
    ASSERT_EQ(sections.Number(), 2u);
    EXPECT_EQ(sections[0]->name, "File");
    EXPECT_EQ(sections[1]->name, "Workspace");
    // The empty piece between the two lines is the gap written for the separator.
    EXPECT_EQ(EntryTexts(window, "File", "_9"),
              "<code>Save</code>[S][S][S]Save it.||<code>Quit</code>[S][S][S]Quit it.");
    // Four workspace lines, one gap and four save lines make nine texts, the gap at index 4.
    EXPECT_EQ(window.HelpSections().SectionIndex().at("Workspace")->entries[0]->texts.Number(), 9u);
    EXPECT_EQ(*window.HelpSections().SectionIndex().at("Workspace")->entries[0]->texts[4], "");
}

TEST_F(MenuTextTest, MenuTexts) {
    struct Case {
        const char* menu_text;
        const char* layout;
    };
    // Empty parts make no menu, a menu may have no items, and text around the commas is kept as it
    // stands.
    const Case cases[] = {
        {"File:", "File[]"},
        {"", ""},
        {",,", ""},
        {"File:save  \t\r\n  quit\t", "File[Save|Quit]"},
        {"File:save, Edit:a", "File[Save]| Edit[A]"},  // blanks are not trimmed
        {"File:save [Recent:a b] quit", "File[Save|Recent{A|B}|Quit]"},
        {"File:[X]", "File[X{}]"},
        {"File:[X:]", "File[X{}]"},
        {"File:[X:a b", "File[X{A|B}]"},  // no "]": to the end
        {"File:a [X:b] [Y:x] y", "File[A|X{B}|Y{X}|Y]"},
        {"File:a - [X:b - x]", "File[A|-|X{B|-|X}]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu_text);
        // Clearing the bar deletes its menus, so their guarded pointers in the list turn null.
        bar.clear();
        // The helper reports "(no exception)" when the call ends without an error.
        EXPECT_EQ(MessageOf([&] { list.FillMenuBar(&bar, c.menu_text, false); }), "(no exception)");
        EXPECT_EQ(BarLayout(bar), c.layout);
    }
}

TEST_F(MenuTextTest, SubMenusAreNamedAfterTheirMenu) {
    list.FillMenuBar(&bar, "File:save [Recent:a - b] quit", false);
    QMenu* file = list.FindMenu("File");
    const QList<QAction*> items = file->actions();
    // Save, the Recent sub-menu and Quit: three items.
    ASSERT_EQ(items.size(), 3);
    QMenu* recent = items[1]->menu();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(FromQString(recent->objectName()), "File:Recent");
    EXPECT_EQ(recent->parent(), file);
    EXPECT_EQ(list.FindMenu("Recent", RETURN_NULL), nullptr);  // only top-level menus are mapped
    // The sub-menu's help lines fall into the File section under Recent.
    EXPECT_EQ(EntryTexts(window, "File", "Recent"), "<code>A</code>[S][S][S]A it.||<code>B</code>[S][S][S]B it.");
    // Save and Quit are adjacent here because the sub-menu's lines and its gap went into the
    // Recent entry.
    EXPECT_EQ(EntryTexts(window, "File", "_9"),
              "<code>Save</code>[S][S][S]Save it.|<code>Quit</code>[S][S][S]Quit it.");

    // A menu without a name gives its sub-menus ":" and the label.
    QMenu unnamed;
    list.FillMenu(&unnamed, "[Recent:a]");
    // The empty object name still gets the ":" before the label.
    EXPECT_EQ(FromQString(unnamed.actions()[0]->menu()->objectName()), ":Recent");
}

TEST_F(MenuTextTest, InnerBracketsCloseTheOuterSubMenu) {
    // "[A:x [B:y" forms sub-menu A with nested B; the remaining " z]" goes back to File, where
    // "z]" names no action.
    EXPECT_EQ(MessageOf([&] { list.FillMenuBar(&bar, "File:[A:x [B:y] z]", false); }), "Action not found: z]");
    EXPECT_EQ(BarLayout(bar), "File[A{X|B{Y}}]");
    // The failure came before the menu was mapped.
    EXPECT_EQ(list.FindMenu("File", RETURN_NULL), nullptr);
    // File's first item is sub-menu A, whose second item is sub-menu B.
    QMenu* a = bar.actions()[0]->menu()->actions()[0]->menu();
    EXPECT_EQ(FromQString(a->objectName()), "File:A");
    EXPECT_EQ(FromQString(a->actions()[1]->menu()->objectName()), "File:A:B");
}

TEST_F(MenuTextTest, FailuresKeepWhatWasBuilt) {
    struct Case {
        const char* menu_text;
        const char* message;
        const char* layout;
    };
    const Case cases[] = {
        {"File:save,Edit", "Assert failed: s->Contains(':')", "File[Save]"},
        {"Edit,File:save", "Assert failed: s->Contains(':')", ""},
        {"File:save nosuch quit,Edit:a", "Action not found: nosuch", "File[Save]"},
        {"File:a:b", "Action not found: a:b", "File[]"},  // the name ends at the first ":"
        {"File:save [R:a %s]", "Action not found: %s", "File[Save|R{A}]"},
        {"File:save -,Edit:a - %n%n", "Action not found: %n%n", "File[Save|-]|Edit[A|-]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu_text);
        bar.clear();
        EXPECT_EQ(MessageOf([&] { list.FillMenuBar(&bar, c.menu_text, false); }), c.message);
        EXPECT_EQ(BarLayout(bar), c.layout);
    }
}

TEST_F(MenuTextTest, NewMenusGoBeforeTheFirstSeparatorOrAtTheFront) {
    struct Case {
        bool separators;
        bool at_front;
        const char* layout;
    };
    const Case cases[] = {
        {true, false, "One[]|Two[]|A[]|B[]|C[]|-|Help[]|-|End[]"},
        {false, false, "One[]|Two[]|Help[]|End[]|A[]|B[]|C[]"},
        {true, true, "A[]|B[]|C[]|One[]|Two[]|-|Help[]|-|End[]"},
        {false, true, "A[]|B[]|C[]|One[]|Two[]|Help[]|End[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.separators ? "separators " : "") + (c.at_front ? "at front" : ""));
        bar.clear();
        // Three menus and, under separators, two separators between them; "-" adds nothing when
        // separators is false.
        for (const char* title : {"One", "Two", "-", "Help", "-", "End"}) {
            if (String(title) != "-")
                bar.addMenu(new QMenu(title, &bar));
            else if (c.separators)
                bar.addSeparator();
        }
        // Three new menus go before the first separator, at the front, or at the end when no
        // separator exists.
        list.FillMenuBar(&bar, "A:,B:,C:", c.at_front);
        EXPECT_EQ(BarLayout(bar), c.layout);
    }
    // An empty bar: in text order either way.
    for (bool at_front : {false, true}) {
        QMenuBar empty;
        // With nothing on the bar, neither a separator nor an index exists, so both modes append.
        list.FillMenuBar(&empty, "A:,B:", at_front);
        EXPECT_EQ(BarLayout(empty), "A[]|B[]");
    }
}

TEST_F(MenuTextTest, LaterMenuOfOneNameIsTheOneFound) {
    list.FillMenuBar(&bar, "File:save,File:quit", false);
    // Both menus stay on the bar; the name map points to the second.
    EXPECT_EQ(BarLayout(bar), "File[Save]|File[Quit]");
    EXPECT_EQ(Layout(list.FindMenu("File")), "Quit");
}

TEST_F(MenuTextTest, AnActionTwiceInOneMenu) {
    // A Qt widget holds an action once: the second addition moves it last.
    list.FillMenuBar(&bar, "File:save quit save", false);
    EXPECT_EQ(BarLayout(bar), "File[Quit|Save]");
    // Help is written on every addition, so Save's line appears twice although the menu holds it
    // once.
    EXPECT_EQ(EntryTexts(window, "File", "_9"),
              "<code>Save</code>[S][S][S]Save it.|<code>Quit</code>[S][S][S]Quit it.|"
              "<code>Save</code>[S][S][S]Save it.");
}

TEST_F(MenuTextTest, MenuBarOfTheParentMainWindow) {
    QMainWindow main_window;
    auto* child = new QWidget(&main_window);
    list.FillMenuBar(child, "File:save", false);
    EXPECT_EQ(BarLayout(*main_window.menuBar()), "File[Save]");
    list.FillMenuBar(&main_window, "Edit:a", false);  // its own parent is no main window
    // A null widget is ignored.
    list.FillMenuBar(static_cast<QWidget*>(nullptr), "Edit:a", false);
    EXPECT_EQ(BarLayout(*main_window.menuBar()), "File[Save]");
}

TEST_F(MenuTextTest, ToolBars) {
    bool on = false;
    // A toggle with the owner as default receiver, mixed with push actions in one tool bar.
    list.AddToggleAction(&on, "grid", "", "", nullptr, SLOT(Toggle(bool)));
    QToolBar tools;
    tools.setObjectName("Tools");
    // Separator words and mixed white space give the same items as in menus, and a tool bar writes
    // no help.
    list.FillToolBar(&tools, "save - \t grid  quit");
    EXPECT_EQ(Layout(&tools), "Save|-|Grid|Quit");
    EXPECT_TRUE(window.HelpSections().Sections().Empty());
    EXPECT_EQ(MessageOf([&] { list.FillToolBar(&tools, "a [X:b]"); }), "Action not found: [X:b]");
    // "a" was added before the bracket word failed, and it stays.
    EXPECT_EQ(Layout(&tools), "Save|-|Grid|Quit|A");
}

}  // namespace
}  // namespace Nelo

#include "action_test.moc"
