#pragma once
// The second base of every form control: the form's value store and the key
// of the one value the control edits. Also the row height of text widgets.

#include "core/string.h"

class QFontMetrics;
class QObject;

namespace Nelo::Facet {

class UiResources;

// The font's height, the larger of its leading and 2, and 2 pixels more.
int TextRowHeight(const QFontMetrics& metrics);
// The same from the two measures.
int TextRowHeight(int height, int leading);

// Connects the sender's signal to the receiver's member (both as Qt's SIGNAL
// and SLOT macros spell them); raises "Could not connect the signal ... to
// the slot ..." when Qt refuses.
void ConnectOrRaise(const QObject* sender, const char* signal, const QObject* receiver, const char* member);

namespace Dialogue {

// A slot signature behind Qt's slot prefix, such as "1UpdateResourced(const String &)".
using Slot = const char*;

class Item {
public:
    // The form owns the store; the item only reads and writes it.
    Item(UiResources* store, const String& key);
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    virtual ~Item();

    // Connects the control's SendUpdate(const String&) to the receiver's
    // slot; a bare item connects nothing.
    virtual void ConnectUpdate(QObject* receiver, Slot slot);

    UiResources* Store() const { return store_; }
    const String& Key() const { return key_; }

protected:
    // Connects the store's Changed() to the control's UpdateFromResources().
    void FollowStore(const QObject* control) const;
    // Also connects the widget's change signal to the control's XSetValue slot.
    void Bind(const QObject* control, const char* change_signal, const char* set_slot) const;
    // The key's text; false when the store lacks the key.
    bool ReadText(String& text) const;
    // Sets the key's text in the store, which then announces the change.
    void StoreText(const String& text) const;
    // Connects the control's SendUpdate(const String&) to the receiver's slot.
    static void ConnectSendUpdate(const QObject* control, QObject* receiver, Slot slot);

    UiResources* store_;
    String key_;
};

}  // namespace Dialogue
}  // namespace Nelo::Facet
