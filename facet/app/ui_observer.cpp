/*
 * Defines UiObserver's non-template members: Notify passes each key on as the Update signal, and
 * AsQObject cross-casts an Observer.
 */
#include "facet/app/ui_observer.h"

namespace Nelo::Facet {

UiObserver::UiObserver() = default;

UiObserver::~UiObserver() = default;

void UiObserver::Notify(const String& key) { Q_EMIT Update(key); }

QObject* UiObserver::AsQObject(Observer* observer) { return dynamic_cast<QObject*>(observer); }

}  // namespace Nelo::Facet
