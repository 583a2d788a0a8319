/*
 * Keeps a window's actions both in creation order and by name, and builds menu bars, menus and
 * tool bars by looking up the words of menu texts. Every Add method ends in Adopt, which appends
 * the new action to the owning vector and points the name map at it, so a later action of one name
 * shadows an earlier one in Find while both stay in Update. FillMenuBar splits the text into menus
 * and hands each item list to FillMenu. FillMenu peels off one bracketed sub-menu at a time and
 * passes the plain words to FillMenuWords, which looks up each action and lets it add itself with
 * this list. A top-level menu is mapped by name only after its filling succeeds.
 */
#include "facet/window/action_list.h"

#include <memory>

#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include "core/errors.h"
#include "facet/help/help_base.h"
#include "facet/qt/qt_string.h"
#include "facet/window/action.h"

namespace Nelo::Facet {
namespace {

// Word separators of item lists; a run of them parts two words once, so "save  \t\r\n  quit" gives
// two items.
const char* const WHITE_SPACE = " \t\r\n";

}  // namespace

ActionList::ActionList(QWidget* owner, HelpBase* help_base)
    : owner_(owner), help_base_(help_base ? help_base : dynamic_cast<HelpBase*>(owner)) {}

ActionList::~ActionList() {
    // The owned actions go first; the name map holds only borrowed pointers to them, so clearing
    // it afterwards frees nothing twice.
    actions_.Clear();
    actions_by_name_.clear();
    // Only guarded pointers are dropped here: the menus stay with their menu bar.
    menus_.clear();
}

template <typename ActionType>
ActionType* ActionList::Adopt(ActionType* action) {
    // If Append throws, the unique_ptr deletes the action, so nothing leaks; once the vector holds
    // it, release hands ownership over.
    std::unique_ptr<ActionType> owned(action);
    actions_.Append(action);
    owned.release();
    // A second action of one name replaces the first here but both stay in actions_, so Find gives
    // the later and Update reaches both.
    actions_by_name_[action->Name()] = action;
    return action;
}

Action* ActionList::AddAction(const String& name, const String& text, const String& menu_text, const QIcon& icon,
                              const QKeySequence& accelerator, QObject* receiver, const char* slot, int value,
                              const String& help) {
    // Unlike the toggle and multiple-choice forms, a null receiver is passed on unchanged, and the
    // action then reports to nobody.
    return Adopt(new Action(this, name, text, menu_text, icon, accelerator, receiver, slot, value, help));
}

Action* ActionList::AddAction(const String& name, const String& text, const String& menu_text, QObject* receiver,
                              const char* slot, int value, const String& help) {
    return AddAction(name, text, menu_text, QIcon(), QKeySequence(), receiver, slot, value, help);
}

Action* ActionList::AddAction(const String& name, const String& text, const String& menu_text, const QIcon& icon,
                              QObject* receiver, const char* slot, int value, const String& help) {
    return AddAction(name, text, menu_text, icon, QKeySequence(), receiver, slot, value, help);
}

Action* ActionList::AddAction(const String& name, const String& text, const String& menu_text,
                              const QKeySequence& accelerator, QObject* receiver, const char* slot, int value,
                              const String& help) {
    return AddAction(name, text, menu_text, QIcon(), accelerator, receiver, slot, value, help);
}

ToggleAction* ActionList::AddToggleAction(bool* value, const String& name, const String& text,
                                          const String& menu_text, const QIcon& icon,
                                          const QKeySequence& accelerator, QObject* receiver, const char* slot) {
    // The owner becomes the receiver before construction, so a toggle added with a null receiver
    // still reports.
    if (!receiver) receiver = owner_;
    return Adopt(new ToggleAction(value, name, text, menu_text, icon, accelerator, receiver, slot));
}

ToggleAction* ActionList::AddToggleAction(bool* value, const String& name, const String& text,
                                          const String& menu_text, QObject* receiver, const char* slot) {
    return AddToggleAction(value, name, text, menu_text, QIcon(), QKeySequence(), receiver, slot);
}

ToggleAction* ActionList::AddToggleAction(bool* value, const String& name, const String& text,
                                          const String& menu_text, const QIcon& icon, QObject* receiver,
                                          const char* slot) {
    return AddToggleAction(value, name, text, menu_text, icon, QKeySequence(), receiver, slot);
}

ToggleAction* ActionList::AddToggleAction(bool* value, const String& name, const String& text,
                                          const String& menu_text, const QKeySequence& accelerator,
                                          QObject* receiver, const char* slot) {
    return AddToggleAction(value, name, text, menu_text, QIcon(), accelerator, receiver, slot);
}

void ActionList::AddMultiAction(int* value, const String& choices, const String& name, const String& text,
                                const String& menu_text, QObject* receiver, const char* slot) {
    if (!receiver) receiver = owner_;
    // The action is not handed back; callers reach it through Find under its name.
    Adopt(new MultiAction(value, choices, name, text, menu_text, receiver, slot));
}

BaseAction* ActionList::Find(const String& name, const OnMissing& on_missing) const {
    const auto found = actions_by_name_.find(name);
    if (found != actions_by_name_.end()) return found->second;
    // The name goes in as a "%s" argument, so a name such as "%s%n" appears literally in the
    // message.
    if (on_missing == RAISE_ERROR) Error("%s", ("Action not found: " + name).c_str());
    return nullptr;
}

QMenu* ActionList::FindMenu(const String& name, const OnMissing& on_missing) const {
    const auto found = menus_.find(name);
    // An entry whose menu was deleted, for example by clearing the bar, counts as missing like an
    // absent name.
    if (found != menus_.end() && found->second) return found->second;
    if (on_missing == RAISE_ERROR) Error("%s", ("Menu not found: " + name).c_str());
    return nullptr;
}

void ActionList::FillMenuBar(QMenuBar* menu_bar, const String& menu_text, bool at_front) {
    if (!menu_bar) return;
    // New menus go before the first separator that is there now; inserting
    // each before that same item keeps them in text order.
    QAction* separator = nullptr;
    for (QAction* item : menu_bar->actions()) {
        if (item->isSeparator()) {
            separator = item;
            break;
        }
    }
    // Under at_front the n-th new menu goes before the item at index n: on a bar "One|Two",
    // "A:,B:" puts A at 0 and B at 1, giving "A|B|One|Two". Without at_front, or when the index
    // passes the end, a null "before" appends.
    int inserted = 0;
    for (const String* part : Split(menu_text, ",")) {
        const String& s = *part;
        // A part without ":" ends the whole call here; menus added from earlier parts stay on the
        // bar and in the map.
        Assert(s.Contains(':'), "Assert failed: s->Contains(':')");
        // The name ends at the first ":", so "File:a:b" makes a menu "File" whose item list is
        // "a:b".
        const std::size_t colon = s.find(':');
        const String name = s.substr(0, colon);
        auto* menu = new QMenu(ToQString(name), menu_bar);
        // Actions write their help under the menu's object name, which becomes the help section's
        // name.
        menu->setObjectName(ToQString(name));
        QAction* before = separator;
        if (at_front) {
            const QList<QAction*> items = menu_bar->actions();
            before = inserted < items.size() ? items[inserted] : nullptr;
        }
        // The menu joins the bar before it is filled and is mapped only after, so a failing fill
        // leaves it on the bar yet unknown to FindMenu.
        menu_bar->insertMenu(before, menu);
        ++inserted;
        FillMenu(menu, s.substr(colon + 1));
        menus_[name] = menu;
    }
}

void ActionList::FillMenuBar(QWidget* widget, const String& menu_text, bool at_front) {
    if (!widget) return;
    // The widget's parent is checked, not the widget itself: a main window passed directly adds
    // nothing.
    if (auto* main_window = qobject_cast<QMainWindow*>(widget->parent()))
        FillMenuBar(main_window->menuBar(), menu_text, at_front);
}

void ActionList::FillMenu(QMenu* menu, const String& items) {
    if (!menu) return;
    const std::size_t open = items.find('[');
    if (open == String::npos) {
        FillMenuWords(menu, items);
        return;
    }
    // The words before the bracket are added first, so items keep the order of the text.
    FillMenuWords(menu, items.substr(0, open));
    // The sub-menu ends at the first "]" after the "[" (or at the end): an
    // inner pair of brackets closes the outer one.
    const std::size_t close = items.find(']', open + 1);
    // For "a [X:b] y", open is 2 and close is 6, so sub_text is "X:b"; with no "]" it runs to the
    // end of items.
    const String sub_text = items.substr(open + 1, close == String::npos ? String::npos : close - open - 1);
    const std::size_t colon = sub_text.find(':');
    // Without ":" the whole bracket text is the label and the sub-menu is left empty, as "[X]"
    // shows.
    const String label = sub_text.substr(0, colon);
    const String sub_items = colon == String::npos ? String() : sub_text.substr(colon + 1);

    auto* sub_menu = new QMenu(ToQString(label), menu);
    // Its help lines fall into the top-level menu's section, under an entry
    // named after the sub-menu.
    sub_menu->setObjectName(menu->objectName() + QLatin1Char(':') + ToQString(label));
    menu->addMenu(sub_menu);
    // The sub-menu's text goes through FillMenu again, so a "[" inside it opens a further sub-menu
    // that runs to the end of that text.
    FillMenu(sub_menu, sub_items);
    // The text after "]" returns to the same menu, which lets several sub-menus follow one
    // another.
    if (close != String::npos) FillMenu(menu, items.substr(close + 1));
}

void ActionList::FillMenuWords(QMenu* menu, const String& items) {
    for (const String* word : Split(items, WHITE_SPACE)) {
        if (*word == "-") {
            menu->addSeparator();
            // An empty text of the menu: a gap in its help.
            if (!menu->objectName().isEmpty() && help_base_)
                help_base_->HelpSections().Add(FromQString(menu->objectName()) + ":");
            continue;
        }
        // The first unknown word ends the filling with an error; items added before it stay in the
        // menu.
        Find(*word, RAISE_ERROR)->AddToMenu(menu, this);
    }
}

void ActionList::FillToolBar(QToolBar* tool_bar, const String& items) {
    if (!tool_bar) return;
    // Brackets have no meaning here: "[X:b]" is looked up as an action name.
    for (const String* word : Split(items, WHITE_SPACE)) {
        if (*word == "-") {
            tool_bar->addSeparator();
            continue;
        }
        Find(*word, RAISE_ERROR)->AddToToolBar(tool_bar, this);
    }
}

void ActionList::Update() {
    // Shadowed actions of a repeated name are updated too, since they stay in the vector.
    for (BaseAction* action : actions_) action->Update();
}

}  // namespace Nelo::Facet
