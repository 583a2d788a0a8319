#pragma once
// The controls of a form: each binds one widget to one text value of the
// form's value store. A user edit stores the value as text (XSetValue) and
// then announces the key with SendUpdate; every Changed() of the store makes
// every control re-read its value (UpdateFromResources). A missing key
// leaves a control as it is.

#include <map>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QWidget>

#include "facet/forms/form_item.h"

class QButtonGroup;
class QHBoxLayout;

namespace Nelo::Facet::Dialogue {

// Radio buttons side by side in an exclusive group, one for each Add; the
// button ids follow the order of Add. Stores the value of the released button.
class Radio : public QWidget, public Item {
    Q_OBJECT

public:
    // The label is kept for the group's title, which is not shown.
    Radio(QWidget* parent, UiResources* store, const String& key, const String& label);
    ~Radio() override;

    QButtonGroup* Group() const { return group_; }

public Q_SLOTS:
    void XSetValue(int id);
    // When entries share a value, the last one added is the one shown.
    void Add(const String& label, const String& value);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);

private:
    QButtonGroup* group_;
    QHBoxLayout* layout_;
    String title_;
    std::map<int, String> values_;
    std::map<String, int> ids_;
};

// "true" when checked, "false" otherwise; a text that begins with 't' checks.
class Check : public QCheckBox, public Item {
    Q_OBJECT

public:
    Check(QWidget* parent, UiResources* store, const String& key, const String& label);
    ~Check() override;

public Q_SLOTS:
    void XSetValue(int state);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);
};

// A fixed list of labelled values. A stored value selects the first entry
// that shows the label of the last entry added with that value.
class Combo : public QComboBox, public Item {
    Q_OBJECT

public:
    Combo(QWidget* parent, UiResources* store, const String& key);
    ~Combo() override;

    void Add(const String& label, const String& value);
    QSize sizeHint() const override;

public Q_SLOTS:
    void XSetValue(int index);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);

private:
    std::map<int, String> values_;
    std::map<int, String> labels_;
    std::map<String, int> indices_;
};

// An editable text with a list of choices; stores the text when a choice is
// taken or, continuous, on every change of the text.
class EditCombo : public QComboBox, public Item {
    Q_OBJECT

public:
    EditCombo(QWidget* parent, UiResources* store, const String& key, bool continuous);
    ~EditCombo() override;

    void Add(const String& text);
    QSize sizeHint() const override;

public Q_SLOTS:
    void XSetValue(const QString& text);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);
};

}  // namespace Nelo::Facet::Dialogue
