#pragma once
// Sixteen float number fields (all named "e") in a 4 x 4 grid, edited as one
// matrix: field i shows element i, in grid row i / 4 and column i % 4.

#include <QtWidgets/QWidget>

#include "core/matrix.h"
#include "core/string.h"
#include "facet/qt/widget_arguments.h"

namespace Nelo::Facet {

class EditNumber;

class EditMatrix : public QWidget {
    Q_OBJECT

public:
    EditMatrix(const WidgetArguments& arguments, bool continuous, const Matrix& value, const String& format);
    ~EditMatrix() override;

    const Matrix& Value() const { return value_; }
    EditNumber* Field(int i) const { return fields_[i]; }

private Q_SLOTS:
    void Changed();

public Q_SLOTS:
    void SetValue(const Matrix& value);

Q_SIGNALS:
    void ChangedValue(const Matrix& value);

private:
    Matrix value_;
    EditNumber* fields_[16] = {};
};

}  // namespace Nelo::Facet
