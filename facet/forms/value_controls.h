#pragma once
// The form controls over the value editors: numbers, lines, vectors,
// matrices, colours and sliders. Each stores its value as text in the form's
// store and shows the store's text, as the other controls do.

#include "facet/forms/edit_colour.h"
#include "facet/forms/edit_line.h"
#include "facet/forms/edit_matrix.h"
#include "facet/forms/edit_number.h"
#include "facet/forms/edit_vector.h"
#include "facet/forms/form_item.h"
#include "facet/forms/slider.h"

namespace Nelo::Facet::Dialogue {

// "%f %f %f %f" of red, green, blue and alpha; missing components read as 0.
class EditColour : public Facet::EditColour, public Item {
    Q_OBJECT

public:
    EditColour(QWidget* parent, UiResources* store, const String& key, bool continuous);
    ~EditColour() override;

public Q_SLOTS:
    void XSetValue(const Colour& colour);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);
};

// "%.9g"; read as strtod reads it.
class EditFloat : public EditNumber, public Item {
    Q_OBJECT

public:
    EditFloat(QWidget* parent, UiResources* store, const String& key, bool continuous, const String& format);
    ~EditFloat() override;

public Q_SLOTS:
    void XSetValue(float value);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);
};

// "%d"; read as strtol reads it in base 10.
class EditInt : public EditNumber, public Item {
    Q_OBJECT

public:
    EditInt(QWidget* parent, UiResources* store, const String& key, bool continuous);
    ~EditInt() override;

public Q_SLOTS:
    void XSetValue(int value);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);
};

// The text itself; nested resources show "RESOURCES", a memory block "MEMORY".
class EditLine : public Facet::EditLine, public Item {
    Q_OBJECT

public:
    EditLine(QWidget* parent, UiResources* store, const String& key, bool continuous);
    ~EditLine() override;

public Q_SLOTS:
    void XSetValue(const String& text);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);
};

// Sixteen "%f", four a row, two blanks between rows.
class EditMatrix : public Facet::EditMatrix, public Item {
    Q_OBJECT

public:
    EditMatrix(QWidget* parent, UiResources* store, const String& key, bool continuous);
    ~EditMatrix() override;

public Q_SLOTS:
    void XSetValue(const Matrix& matrix);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);
};

// Three "%.9g" joined by one blank.
class EditVector : public Facet::EditVector, public Item {
    Q_OBJECT

public:
    EditVector(QWidget* parent, UiResources* store, const String& key, bool continuous);
    ~EditVector() override;

public Q_SLOTS:
    void XSetValue(const Vector& vector);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);
};

class FloatSlider : public Slider, public Item {
    Q_OBJECT

public:
    FloatSlider(QWidget* parent, UiResources* store, const String& key, bool continuous, const String& format,
                bool number_field_first);
    ~FloatSlider() override;

public Q_SLOTS:
    void XSetValue(float value);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);
};

class IntSlider : public Slider, public Item {
    Q_OBJECT

public:
    IntSlider(QWidget* parent, UiResources* store, const String& key, bool continuous, bool number_field_first);
    ~IntSlider() override;

public Q_SLOTS:
    void XSetValue(int value);
    void ConnectUpdate(QObject* receiver, Slot slot) override;
    void UpdateFromResources();

Q_SIGNALS:
    void SendUpdate(const String& key);
};

}  // namespace Nelo::Facet::Dialogue
