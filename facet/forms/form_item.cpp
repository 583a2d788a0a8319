/*
 * Ties form controls to their value store through Qt's string-based connections. ConnectOrRaise
 * tries ConnectMember and raises an error naming both signatures when it fails. Item builds on it
 * to hook a control to the store's Changed() and to its own change signal, and reads and writes
 * the store under its key.
 */
#include "facet/forms/form_item.h"

#include <algorithm>

#include <QtGui/QFontMetrics>

#include "core/errors.h"
#include "facet/app/ui_resources.h"
#include "facet/qt/connect.h"

namespace Nelo::Facet {
namespace {

// The member text without Qt's code digit, for messages.
const char* Signature(const char* member) {
    if (!member) return "(none)";
    // SIGNAL and SLOT put a leading '2' or '1' on the member text; skipping it turns "2Changed()"
    // into "Changed()".
    return (member[0] == '1' || member[0] == '2') ? member + 1 : member;
}

}  // namespace

// Example: height 14 and leading 0 give 14 + 2 + 2 = 18; leading 5 gives 21.
int TextRowHeight(int height, int leading) { return height + std::max(leading, 2) + 2; }

int TextRowHeight(const QFontMetrics& metrics) { return TextRowHeight(metrics.height(), metrics.leading()); }

void ConnectOrRaise(const QObject* sender, const char* signal, const QObject* receiver, const char* member) {
    if (!ConnectMember(sender, signal, receiver, member))
        Error("Could not connect the signal %s to the slot %s", Signature(signal), Signature(member));
}

namespace Dialogue {

Item::Item(UiResources* store, const String& key) : store_(store), key_(key) {}

Item::~Item() = default;

void Item::ConnectUpdate(QObject*, Slot) {}

void Item::FollowStore(const QObject* control) const {
    ConnectOrRaise(store_, "2Changed()", control, "1UpdateFromResources()");
}

void Item::Bind(const QObject* control, const char* change_signal, const char* set_slot) const {
    // The control is both sender and receiver, so its own widget change reaches its XSetValue
    // slot, which stores the text.
    ConnectOrRaise(control, change_signal, control, set_slot);
    FollowStore(control);
}

bool Item::ReadText(String& text) const { return store_->GetText(key_, text); }

void Item::StoreText(const String& text) const { store_->SetText(key_, text); }

void Item::ConnectSendUpdate(const QObject* control, QObject* receiver, Slot slot) {
    ConnectOrRaise(control, "2SendUpdate(const String&)", receiver, slot);
}

}  // namespace Dialogue
}  // namespace Nelo::Facet
