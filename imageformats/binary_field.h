#pragma once
// One fixed-size field from a binary stream, for the readers of file headers.

#include "core/stream.h"

namespace Nelo {

template <typename T>
T ReadField(InputStream& stream) {
    T value{};
    stream >> value;
    return value;
}

}  // namespace Nelo
