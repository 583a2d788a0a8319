#include "facet/window/action.h"

#include <cctype>
#include <cstdlib>

#include <QtGui/QActionGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidgetAction>

#include "facet/help/help_base.h"
#include "facet/qt/connect.h"
#include "facet/qt/qt_string.h"
#include "facet/window/action_list.h"

namespace Nelo::Facet {
namespace {

// The help line of an action in a menu: "File:<code>Save</code>[S][S][S]Save
// the document." Written only for a named menu and a list with a help base.
void AddMenuHelp(const QMenu* menu, const ActionList* list, const String& menu_text, const String& help) {
    if (!menu || !list || !list->GetHelpBase() || menu->objectName().isEmpty()) return;
    String line = FromQString(menu->objectName()) + ":<code>" + menu_text + "</code>[S][S][S]";
    if (!help.empty()) {
        String sentence = help;
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        if (sentence.back() != '.') sentence += '.';
        line += sentence;
    }
    list->GetHelpBase()->HelpSections().Add(line);
}

// Menus show text(), tool buttons iconText() and tool tips toolTip(): the
// menu text goes to the first, the text to the other two.
void SetLabels(QAction* action, const String& text, const String& menu_text) {
    action->setText(ToQString(menu_text));
    action->setIconText(ToQString(text));
    action->setToolTip(ToQString(text));
}

QAction* NewQtAction(QObject* parent, const String& name, const String& text, const String& menu_text,
                     const QIcon& icon, const QKeySequence& accelerator, bool toggle) {
    auto* action = new QAction(icon, ToQString(menu_text), parent);
    SetLabels(action, text, menu_text);
    action->setShortcut(accelerator);
    action->setObjectName(ToQString(name));
    action->setCheckable(toggle);
    return action;
}

// The label and the number of one part of a choices text: "Fast:2" gives
// "Fast" and 2 (read as strtol reads base 10); "Fast" gives "Fast" and 0.
struct ChoicePart {
    String label;
    String number_text;  // after the first ":"; empty without one
    int number = 0;
};

ChoicePart ParseChoice(const String& part) {
    ChoicePart choice;
    const std::size_t colon = part.find(':');
    choice.label = part.substr(0, colon);
    if (colon == String::npos) return choice;
    choice.number_text = part.substr(colon + 1);
    choice.number = static_cast<int>(std::strtol(choice.number_text.c_str(), nullptr, 10));
    return choice;
}

// The combo box of a multiple choice in tool bars: one per tool bar, each
// following the group's check mark and triggering the chosen choice.
class ChoiceBoxAction : public QWidgetAction {
public:
    ChoiceBoxAction(QObject* parent, const std::vector<MultiAction::Choice>& choices, const QString& tip)
        : QWidgetAction(parent), choices_(choices), tip_(tip) {}

protected:
    QWidget* createWidget(QWidget* parent) override {
        auto* box = new QComboBox(parent);
        box->setToolTip(tip_);
        for (const MultiAction::Choice& choice : choices_) box->addItem(choice.qt_action->text());
        auto follow = [this, box] {
            int checked = -1;
            for (std::size_t i = 0; i < choices_.size(); ++i)
                if (choices_[i].qt_action->isChecked()) checked = static_cast<int>(i);
            box->setCurrentIndex(checked);
        };
        follow();
        for (const MultiAction::Choice& choice : choices_) QObject::connect(choice.qt_action, &QAction::toggled, box, follow);
        // Only the user's picks: activated is not emitted for changes made in code.
        QObject::connect(box, &QComboBox::activated, box, [this](int index) {
            if (index >= 0 && index < static_cast<int>(choices_.size())) choices_[index].qt_action->trigger();
        });
        return box;
    }

private:
    std::vector<MultiAction::Choice> choices_;
    QString tip_;
};

}  // namespace

// BaseAction

BaseAction::BaseAction(const String& name, const String& text, const String& menu_text, const String& help)
    : name_(name), text_(text.empty() ? TitleCase(name) : text), menu_text_(menu_text.empty() ? text_ : menu_text),
      help_(help) {}

BaseAction::~BaseAction() = default;

void BaseAction::AddToMenu(QMenu*, ActionList*) {}

void BaseAction::AddToToolBar(QToolBar*, ActionList*) {}

void BaseAction::Update() {}

// Action

Action::Action(ActionList* list, const String& name, const String& text, const String& menu_text, const QIcon& icon,
               const QKeySequence& accelerator, QObject* receiver, const char* slot, int value, const String& help)
    : BaseAction(name, text, menu_text, help), value_(value) {
    // Without an owner widget the action keeps its Qt action itself.
    QObject* parent = list && list->Owner() ? static_cast<QObject*>(list->Owner()) : this;
    qt_action_ = NewQtAction(parent, Name(), Text(), MenuText(), icon, accelerator, false);
    // Its accelerator works in the owner window even when no menu shows it.
    if (list && list->Owner()) list->Owner()->addAction(qt_action_);
    connect(qt_action_, SIGNAL(triggered()), this, SLOT(EmitActivated()));
    ConnectMember(this, SIGNAL(Activated(int)), receiver, slot);
}

Action::~Action() = default;

void Action::EmitActivated() { Q_EMIT Activated(value_); }

void Action::AddToMenu(QMenu* menu, ActionList* list) {
    if (!menu || !qt_action_) return;
    menu->addAction(qt_action_);
    AddMenuHelp(menu, list, MenuText(), Help());
}

void Action::AddToToolBar(QToolBar* tool_bar, ActionList*) {
    if (tool_bar && qt_action_) tool_bar->addAction(qt_action_);
}

// ToggleAction

ToggleAction::ToggleAction(bool* value, const String& name, const String& text, const String& menu_text,
                           const QIcon& icon, const QKeySequence& accelerator, QObject* receiver, const char* slot)
    : BaseAction(name, text, menu_text, ""), value_(value) {
    qt_action_ = NewQtAction(this, Name(), Text(), MenuText(), icon, accelerator, true);
    connect(qt_action_, SIGNAL(triggered()), this, SLOT(Toggle()));
    ConnectMember(this, SIGNAL(Toggled(bool)), receiver, slot);
}

ToggleAction::~ToggleAction() = default;

void ToggleAction::Toggle() {
    *value_ = !*value_;
    Q_EMIT Toggled(*value_);
}

void ToggleAction::AddToMenu(QMenu* menu, ActionList* list) {
    if (!menu) return;
    menu->addAction(qt_action_);
    AddMenuHelp(menu, list, MenuText(), Help());
}

void ToggleAction::AddToToolBar(QToolBar* tool_bar, ActionList*) {
    if (tool_bar) tool_bar->addAction(qt_action_);
}

void ToggleAction::Update() { qt_action_->setChecked(*value_); }

// MultiAction

MultiAction::MultiAction(int* value, const String& choices, const String& name, const String& text,
                         const String& menu_text, QObject* receiver, const char* slot)
    : BaseAction(name, text, menu_text, ""), group_(new QActionGroup(this)), value_(value) {
    group_->setExclusive(true);
    for (const String* part : Split(choices, "|")) {
        const ChoicePart parsed = ParseChoice(*part);
        auto* action = new QAction(ToQString(parsed.label), group_);
        action->setObjectName(ToQString(parsed.number_text));
        action->setCheckable(true);
        choices_.push_back({parsed.number, action});
    }
    connect(group_, SIGNAL(triggered(QAction*)), this, SLOT(Select(QAction*)));
    ConnectMember(this, SIGNAL(Selected(int)), receiver, slot);
    // A check set in code is not reported by the group: select it here, so
    // that the receiver learns the bound choice now.
    const int bound = *value_;
    for (const Choice& choice : choices_) {
        if (choice.number != bound) continue;
        choice.qt_action->setChecked(true);
        Select(choice.qt_action);
    }
}

MultiAction::~MultiAction() = default;

void MultiAction::Select(QAction* action) {
    for (const Choice& choice : choices_) {
        if (choice.qt_action != action) continue;
        *value_ = choice.number;
        Q_EMIT Selected(choice.number);
    }
}

void MultiAction::AddToMenu(QMenu* menu, ActionList*) {
    if (!menu) return;
    auto* choices_menu = new QMenu(ToQString(MenuText().empty() ? Text() : MenuText()), menu);
    choices_menu->addActions(group_->actions());
    menu->addMenu(choices_menu);
}

void MultiAction::AddToToolBar(QToolBar* tool_bar, ActionList*) {
    if (!tool_bar) return;
    if (!combo_action_) combo_action_ = new ChoiceBoxAction(this, choices_, ToQString(Text()));
    tool_bar->addAction(combo_action_);
}

void MultiAction::Update() {
    const Choice* bound = nullptr;
    for (const Choice& choice : choices_)
        if (choice.number == *value_) bound = &choice;
    if (bound) {
        bound->qt_action->setChecked(true);
        return;
    }
    for (const Choice& choice : choices_) choice.qt_action->setChecked(false);
}

}  // namespace Nelo::Facet
