#pragma once
// The names of the kernel's event types and codes, as the known-control
// settings and the device listing spell them.

#include "core/enumeration.h"

namespace Nelo::Controls {

enum EventCodeTable {
    EVENT_TYPES,
    KEYS,
    RELATIVE_AXES,
    ABSOLUTE_AXES,
    MISCELLANEOUS,
    LEDS,
    SOUNDS,
    REPEATS,
    FORCE_FEEDBACK,
    EVENT_CODE_TABLES
};

// Where two names share a number, the number reads back as the later one.
const Enumeration& EventCodeNames(EventCodeTable table);

}  // namespace Nelo::Controls
