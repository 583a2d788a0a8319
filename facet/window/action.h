#pragma once
// The commands of a Facet window. An action is a named object that shows
// itself in menus and tool bars through Qt actions, reports its activation
// through a Qt signal to a receiver chosen by its creator, and writes one line
// of menu help into the help sections of the window that owns it.
//
// Receivers and slots are given as Qt's connect convention has them: a
// QObject and a member text behind Qt's slot prefix ("1Save()").
//
// Actions are made, connected and owned by an ActionList.

#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QKeySequence>

#include "core/string.h"

class QActionGroup;
class QMenu;
class QToolBar;

namespace Nelo::Facet {

class ActionList;

// The base: name, text, menu text and help, and three operations that do
// nothing here.
class BaseAction : public QObject {
    Q_OBJECT

public:
    // An empty text is the title case of the name (save_workspace_1 gives
    // "Save Workspace 1"); an empty menu text is the text.
    BaseAction(const String& name, const String& text, const String& menu_text, const String& help);
    ~BaseAction() override;

    const String& Name() const { return name_; }
    // The label of tool buttons and tool tips.
    const String& Text() const { return text_; }
    // The label in menus.
    const String& MenuText() const { return menu_text_; }
    const String& Help() const { return help_; }
    // Help lines already written keep the earlier help.
    void SetHelp(const String& help) { help_ = help; }

    // Shows the action in the menu and writes its help line into the list's
    // help base.
    virtual void AddToMenu(QMenu* menu, ActionList* list);
    virtual void AddToToolBar(QToolBar* tool_bar, ActionList* list);
    // Brings the shown state up to date with the bound value.
    virtual void Update();

private:
    String name_;
    String text_;
    String menu_text_;
    String help_;
};

// A push command: Activated carries the value given at construction.
class Action : public BaseAction {
    Q_OBJECT

public:
    // The Qt action is a child of the list's owner widget, which deletes it;
    // Activated is connected to the receiver's slot.
    Action(ActionList* list, const String& name, const String& text, const String& menu_text, const QIcon& icon,
           const QKeySequence& accelerator, QObject* receiver, const char* slot, int value, const String& help);
    ~Action() override;

    // Null once the owner widget has deleted it.
    QAction* QtAction() const { return qt_action_; }
    int Value() const { return value_; }

    void AddToMenu(QMenu* menu, ActionList* list) override;
    void AddToToolBar(QToolBar* tool_bar, ActionList* list) override;

Q_SIGNALS:
    void Activated(int value);

private Q_SLOTS:
    void EmitActivated();

private:
    QPointer<QAction> qt_action_;
    int value_;
};

// An on/off command bound to a boolean of the caller, which must outlive it.
// Each activation negates the boolean and emits Toggled with the new value.
class ToggleAction : public BaseAction {
    Q_OBJECT

public:
    ToggleAction(bool* value, const String& name, const String& text, const String& menu_text, const QIcon& icon,
                 const QKeySequence& accelerator, QObject* receiver, const char* slot);
    ~ToggleAction() override;

    QAction* QtAction() const { return qt_action_; }

    void AddToMenu(QMenu* menu, ActionList* list) override;
    void AddToToolBar(QToolBar* tool_bar, ActionList* list) override;
    // The check mark follows the bound boolean.
    void Update() override;

Q_SIGNALS:
    void Toggled(bool on);

private Q_SLOTS:
    void Toggle();

private:
    QAction* qt_action_;  // a child of this action
    bool* value_;
};

// An exclusive choice among labelled numbers, bound to an integer of the
// caller, which must outlive it. The choices text is "label:number" parts
// joined by "|". Menus show the choices as a sub-menu, tool bars as a combo
// box. A choice of the user stores its number and emits Selected; so does
// construction, once for each choice that bears the bound number.
class MultiAction : public BaseAction {
    Q_OBJECT

public:
    struct Choice {
        int number;
        QAction* qt_action;  // a child of the group
    };

    MultiAction(int* value, const String& choices, const String& name, const String& text, const String& menu_text,
                QObject* receiver, const char* slot);
    ~MultiAction() override;

    QActionGroup* Group() const { return group_; }
    const std::vector<Choice>& Choices() const { return choices_; }

    void AddToMenu(QMenu* menu, ActionList* list) override;
    void AddToToolBar(QToolBar* tool_bar, ActionList* list) override;
    // Moves the check mark to the choice of the bound number (the last one
    // when several bear it; none when no choice does), emitting nothing.
    void Update() override;

Q_SIGNALS:
    void Selected(int number);

private Q_SLOTS:
    void Select(QAction* action);

private:
    QActionGroup* group_;  // a child of this action
    int* value_;
    std::vector<Choice> choices_;
    QAction* combo_action_ = nullptr;  // made by the first tool bar; a child of this action
};

}  // namespace Nelo::Facet
