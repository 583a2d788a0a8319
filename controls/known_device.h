#pragma once
// Descriptions of the devices the program recognises: what a device reports
// about itself and what each of its controls is called.

#include "base/resourced.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo::Controls {

struct KnownControl {
    String name;
    // Free text; the drivers do not interpret it.
    String type;
    // The driver's settings for the control.
    ResourcedResources extra;
};

// Its resource form: "name", "product_name", "product_id" and "control", the
// controls under "item[0]", "item[1]", ... each with "name", "type", "extra".
class KnownDevice : public Resourced {
public:
    KnownDevice();
    ~KnownDevice() override;

    using Resourced::GetResources;
    using Resourced::SetResources;
    void GetResources(Resources& out) const override;
    // Keys that are missing keep their fields; a "control" tree replaces the
    // controls with its entries, in order, whatever their keys.
    void SetResources(const Resources& in) override;

    // The name that attached devices take.
    String name;
    // What the device reports about itself.
    String product_name;
    String product_id;
    OwnedVector<KnownControl> controls;
};

}  // namespace Nelo::Controls
