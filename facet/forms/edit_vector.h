#pragma once
// Three float number fields side by side ("x", "y", "z"), edited as one vector.

#include <QtWidgets/QWidget>

#include "core/string.h"
#include "core/vector.h"
#include "facet/qt/widget_arguments.h"

namespace Nelo::Facet {

class EditNumber;

class EditVector : public QWidget {
    Q_OBJECT

public:
    EditVector(const WidgetArguments& arguments, bool continuous, const Vector& value, const String& format);
    ~EditVector() override;

    const Vector& Value() const { return value_; }
    EditNumber* Field(int i) const { return fields_[i]; }

private Q_SLOTS:
    // A field committed: the vector of the three fields' values (a text
    // nobody edited may show its value rounded).
    void Changed();

public Q_SLOTS:
    void SetValue(const Vector& value);

Q_SIGNALS:
    void ChangedValue(const Vector& value);

private:
    Vector value_;
    EditNumber* fields_[3] = {};
};

}  // namespace Nelo::Facet
