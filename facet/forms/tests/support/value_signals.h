#pragma once
// What a number widget (number field, slider bar, slider) emitted, in order:
// "f:<float>" for ChangedValue(float) and "i:<int>" for ChangedValue(int).

#include <string>
#include <vector>

#include <QtCore/QObject>

#include "core/string.h"

namespace Nelo::testing {

template <typename Widget>
struct ValueSignals {
    std::vector<std::string> log;
    explicit ValueSignals(Widget& widget) {
        QObject::connect(&widget, qOverload<float>(&Widget::ChangedValue),
                         [this](float v) { log.push_back("f:" + std::string(Format("%g", double(v)))); });
        QObject::connect(&widget, qOverload<int>(&Widget::ChangedValue),
                         [this](int v) { log.push_back("i:" + std::to_string(v)); });
    }
};

}  // namespace Nelo::testing
