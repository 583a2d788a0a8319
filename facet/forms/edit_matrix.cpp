/*
 * Builds a fixed-size 4 x 4 grid of float EditNumber fields over one Matrix and keeps value_ in
 * step with them. A field's float ChangedValue runs Changed, which rebuilds the whole matrix from
 * all sixteen fields and emits only when some element differs. SetValue pushes a differing matrix
 * into the fields, whose own SetValue is silent.
 */
#include "facet/forms/edit_matrix.h"

#include <QtWidgets/QGridLayout>

#include "facet/forms/edit_number.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {

constexpr int SPACING = 3;

// Row-major index: i = 6 gives matrix[1][2].
float& Element(Matrix& matrix, int i) { return matrix[i / 4][i % 4]; }

bool AnyDiffers(const Matrix& a, const Matrix& b) {
    for (int i = 0; i < 16; ++i)
        if (Differs(a[i / 4][i % 4], b[i / 4][i % 4])) return true;
    return false;
}

}  // namespace

EditMatrix::EditMatrix(const WidgetArguments& arguments, bool continuous, const Matrix& value, const String& format)
    : QWidget(arguments.parent), value_(value) {
    setObjectName(ToQString(arguments.name));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SPACING);
    for (int i = 0; i < 16; ++i) {
        fields_[i] = new EditNumber({this, "e"}, continuous, Element(value_, i), false, format);
        layout->addWidget(fields_[i], i / 4, i % 4);
        connect(fields_[i], qOverload<float>(&EditNumber::ChangedValue), this, &EditMatrix::Changed);
    }
}

EditMatrix::~EditMatrix() = default;

void EditMatrix::Changed() {
    Matrix typed;
    for (int i = 0; i < 16; ++i) Element(typed, i) = fields_[i]->Value();
    // A NaN element never differs, so on its own it never causes an emit.
    if (!AnyDiffers(typed, value_)) return;
    value_ = typed;
    Q_EMIT ChangedValue(value_);
}

void EditMatrix::SetValue(const Matrix& value) {
    if (!AnyDiffers(value, value_)) return;
    value_ = value;
    for (int i = 0; i < 16; ++i) fields_[i]->SetValue(Element(value_, i));
}

}  // namespace Nelo::Facet
