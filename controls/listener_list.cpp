/*
 * Passes each message to the primary observer when one is set, then to every listed observer in
 * the order they were added.
 */
#include "controls/listener_list.h"

namespace Nelo {

ListenerList::ListenerList() = default;
ListenerList::~ListenerList() = default;

void ListenerList::Add(Observer* observer) { listed_.Append(observer); }

void ListenerList::Remove(Observer* observer) {
    for (std::size_t i = 0; i < listed_.Number(); ++i) {
        if (listed_[i] == observer) {
            listed_.Remove(i);
            // Returning here stops at the first match, so a second listing of the same observer
            // stays in the list.
            return;
        }
    }
}

void ListenerList::Notify(const String& message) const {
    if (!primary_.IsNull()) primary_->Notify(message);
    for (Observer* observer : listed_) observer->Notify(message);
}

}  // namespace Nelo
