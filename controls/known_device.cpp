/*
 * Converts a known-device description to and from a Resources tree. GetResources writes the three
 * identity texts and a "control" subtree with one "item[n]" entry for each non-null control.
 * SetResources reads the same shape back, building the new control list in full before it replaces
 * the old one.
 */
#include "controls/known_device.h"

#include <memory>

namespace Nelo::Controls {

KnownDevice::KnownDevice() = default;
KnownDevice::~KnownDevice() = default;

void KnownDevice::GetResources(Resources& out) const {
    out.SetText("name", name);
    out.SetText("product_name", product_name);
    out.SetText("product_id", product_id);
    auto list = std::make_unique<Resources>();
    int n = 0;
    for (const KnownControl* control : controls) {
        if (!control) continue;
        auto item = std::make_unique<Resources>();
        item->SetText("name", control->name);
        item->SetText("type", control->type);
        auto extra = std::make_unique<Resources>();
        control->extra.GetResources(*extra);
        item->SetResources("extra", extra.release());
        // n counts only the controls written, so a null entry leaves no gap in item[0], item[1]
        // and so on.
        list->SetResources(Format("item[%d]", n++), item.release());
    }
    out.SetResources("control", list.release());
}

void KnownDevice::SetResources(const Resources& in) {
    in.GetText("name", name);
    in.GetText("product_name", product_name);
    in.GetText("product_id", product_id);
    Resources* list = nullptr;
    // Without a "control" tree, the existing controls stay as they are.
    if (!in.GetResources("control", list)) return;
    // Read in full before the old list goes, so that a bad entry loses nothing.
    OwnedVector<KnownControl> read;
    for (const Resource* entry : list->Entries()) {
        const Resources* item = entry->GetResources();
        auto control = std::make_unique<KnownControl>();
        item->GetText("name", control->name);
        item->GetText("type", control->type);
        Resources* extra = nullptr;
        if (item->GetResources("extra", extra)) control->extra.SetResources(*extra);
        read.Append(control.release());
    }
    controls = std::move(read);
}

}  // namespace Nelo::Controls
