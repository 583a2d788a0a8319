#pragma once
// The observers that receive a device's messages.

#include "core/family_object.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class ListenerList {
public:
    ListenerList();
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;
    // Deletes the primary observer when owned, and every listed one.
    ~ListenerList();

    // The list owns the observer from then on.
    void Add(Observer* observer);
    // Deletes the first listed occurrence; an observer not listed is left alone.
    void Remove(Observer* observer);
    // The primary observer first, then the listed ones in order.
    void Notify(const String& message) const;

    const OwnedVector<Observer>& Listed() const { return listed_; }
    OwnedPointer<Observer>& Primary() { return primary_; }

private:
    OwnedVector<Observer> listed_;
    OwnedPointer<Observer> primary_{nullptr, true};
};

}  // namespace Nelo
