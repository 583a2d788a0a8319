#pragma once
// The actions of a window by name, and the builder of its menu bar, menus and
// tool bars from short texts that name them. While menus are filled the menu
// help goes into the help sections of the window's help base.
//
// A menu text lists menus separated by ",", each a name, ":" and an item
// list: "File:save - quit,Workspace:workspace_1 workspace_2". An item list is
// words separated by white space, each an action name or "-" for a
// separator; "[label:items]" is a sub-menu (sub-menus do not nest).

#include <map>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QKeySequence>
#include <QtWidgets/QMenu>

#include "core/owned.h"
#include "core/string.h"

class QMenuBar;
class QToolBar;
class QWidget;

namespace Nelo::Facet {

class BaseAction;
class Action;
class ToggleAction;
class HelpBase;

class ActionList : public QObject {
    Q_OBJECT

public:
    // Without a help base the owner's own is used, when the owner is one.
    explicit ActionList(QWidget* owner, HelpBase* help_base = nullptr);
    // Deletes the actions in creation order; menus and the plain actions' Qt
    // actions belong to Qt.
    ~ActionList() override;
    ActionList(const ActionList&) = delete;
    ActionList& operator=(const ActionList&) = delete;

    // The parent of the plain actions' Qt actions and the default receiver of
    // toggle and multiple-choice actions.
    QWidget* Owner() const { return owner_; }
    HelpBase* GetHelpBase() const { return help_base_; }
    // In creation order.
    const OwnedVector<BaseAction>& Actions() const { return actions_; }

    // A push command whose Activated(int) goes to the receiver's slot as
    // passed. The shorter forms leave out the icon, the accelerator or both.
    Action* AddAction(const String& name, const String& text, const String& menu_text, const QIcon& icon,
                      const QKeySequence& accelerator, QObject* receiver, const char* slot, int value,
                      const String& help);
    Action* AddAction(const String& name, const String& text, const String& menu_text, QObject* receiver,
                      const char* slot, int value, const String& help);
    Action* AddAction(const String& name, const String& text, const String& menu_text, const QIcon& icon,
                      QObject* receiver, const char* slot, int value, const String& help);
    Action* AddAction(const String& name, const String& text, const String& menu_text,
                      const QKeySequence& accelerator, QObject* receiver, const char* slot, int value,
                      const String& help);

    // An on/off command bound to the boolean; Toggled(bool) goes to the
    // receiver, the owner when it is null.
    ToggleAction* AddToggleAction(bool* value, const String& name, const String& text, const String& menu_text,
                                  const QIcon& icon, const QKeySequence& accelerator, QObject* receiver,
                                  const char* slot);
    ToggleAction* AddToggleAction(bool* value, const String& name, const String& text, const String& menu_text,
                                  QObject* receiver, const char* slot);
    ToggleAction* AddToggleAction(bool* value, const String& name, const String& text, const String& menu_text,
                                  const QIcon& icon, QObject* receiver, const char* slot);
    ToggleAction* AddToggleAction(bool* value, const String& name, const String& text, const String& menu_text,
                                  const QKeySequence& accelerator, QObject* receiver, const char* slot);

    // A choice among "label:number" parts joined by "|", bound to the
    // integer; Selected(int) goes to the receiver, the owner when it is null.
    void AddMultiAction(int* value, const String& choices, const String& name, const String& text,
                        const String& menu_text, QObject* receiver, const char* slot);

    // The action last added under the name. A missing one is the error
    // "Action not found: " and the name under RAISE_ERROR, else null.
    BaseAction* Find(const String& name, const OnMissing& on_missing = RAISE_ERROR) const;
    // The top-level menu last made under the name. A missing one is the
    // error "Menu not found: " and the name under RAISE_ERROR, else null.
    QMenu* FindMenu(const String& name, const OnMissing& on_missing = RAISE_ERROR) const;

    // Adds the menus of the menu text to the bar: with at_front at its start
    // in text order, else before its first separator (at its end when it has
    // none), in text order too. Menus made before a failure stay.
    void FillMenuBar(QMenuBar* menu_bar, const String& menu_text, bool at_front);
    // The same on the menu bar of the widget's parent when that is a main
    // window; nothing otherwise.
    void FillMenuBar(QWidget* widget, const String& menu_text, bool at_front);
    // Appends the items of the item list to the menu. A name that no action
    // bears ends the filling with "Action not found: " and the name; what was
    // added before stays.
    void FillMenu(QMenu* menu, const String& items);
    // Appends the actions and separators of the item list to the tool bar;
    // no sub-menus, no help.
    void FillToolBar(QToolBar* tool_bar, const String& items);

public Q_SLOTS:
    // Brings every action's shown state up to date, in creation order.
    void Update();

private:
    // Appends the action and maps its name to it; gives it back.
    template <typename ActionType>
    ActionType* Adopt(ActionType* action);
    // The words of a list without brackets.
    void FillMenuWords(QMenu* menu, const String& items);

    QWidget* owner_;
    HelpBase* help_base_;
    std::map<String, BaseAction*> actions_by_name_;
    OwnedVector<BaseAction> actions_;
    // Children of the menu bar, so guarded.
    std::map<String, QPointer<QMenu>> menus_;
};

}  // namespace Nelo::Facet
