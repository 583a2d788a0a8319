/*
 * Lays three float EditNumber fields in a row over one Vector and keeps value_ in step with them.
 * Each field's float ChangedValue runs Changed, which reads all three fields and emits the vector
 * only when some component differs. SetValue writes a differing vector into the fields through
 * their silent SetValue.
 */
#include "facet/forms/edit_vector.h"

#include <QtWidgets/QHBoxLayout>

#include "facet/forms/edit_number.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {

constexpr int SPACING = 3;
constexpr const char* FIELD_NAMES[3] = {"x", "y", "z"};

// Any index other than 0 or 1 maps to z.
float& Component(Vector& vector, int i) { return i == 0 ? vector.x : i == 1 ? vector.y : vector.z; }

}  // namespace

EditVector::EditVector(const WidgetArguments& arguments, bool continuous, const Vector& value, const String& format)
    : QWidget(arguments.parent), value_(value) {
    setObjectName(ToQString(arguments.name));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SPACING);
    for (int i = 0; i < 3; ++i) {
        fields_[i] = new EditNumber({this, FIELD_NAMES[i]}, continuous, Component(value_, i), false, format);
        layout->addWidget(fields_[i]);
        connect(fields_[i], qOverload<float>(&EditNumber::ChangedValue), this, &EditVector::Changed);
    }
}

EditVector::~EditVector() = default;

void EditVector::Changed() {
    Vector typed;
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        Component(typed, i) = fields_[i]->Value();
        // A NaN field value never differs, so on its own it cannot cause an emit.
        changed = changed || Differs(Component(typed, i), Component(value_, i));
    }
    if (!changed) return;
    value_ = typed;
    Q_EMIT ChangedValue(value_);
}

void EditVector::SetValue(const Vector& value) {
    // A copy, because Component takes a non-const reference and value is const.
    Vector copy = value;
    bool changed = false;
    for (int i = 0; i < 3; ++i) changed = changed || Differs(Component(copy, i), Component(value_, i));
    if (!changed) return;
    value_ = value;
    for (int i = 0; i < 3; ++i) fields_[i]->SetValue(Component(value_, i));
}

}  // namespace Nelo::Facet
