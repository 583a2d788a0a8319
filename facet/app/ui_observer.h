#pragma once
// An observer that turns the change notifications of an object into the Qt
// signal Update(const String&), so that widgets follow the object through
// ordinary connections.

#ifndef Q_MOC_RUN  // moc cannot read <concepts>
#include <concepts>
#endif

#include <QtCore/QObject>

#include "base/resourced.h"
#include "core/family_object.h"
#include "facet/qt/connect.h"

namespace Nelo::Facet {

#ifndef Q_MOC_RUN  // nor concepts
// An object with one owned-observer place, as Resourced has; the templates
// below check it in their bodies.
template <typename Holder>
concept OwnedObserverHolder = requires(Holder& holder, Observer* observer) {
    { holder.OwnedObserver() } -> std::convertible_to<Observer*>;
    holder.SetOwnedObserver(observer);
};
#endif

class UiObserver : public QObject, public Observer {
    Q_OBJECT

public:
    UiObserver();
    ~UiObserver() override;

    // Emits Update with the key (empty when anything may have changed).
    void Notify(const String& key) override;

    // Connects Update of the holder's owned observer to the receiver's slot (a
    // member text such as "1Refresh()"), first installing a new UiObserver
    // there when the place is empty. Every call adds a connection. False when
    // Qt makes none, also when the owned observer was installed by someone
    // else and is no Qt object.
    template <typename Holder>
    static bool Connect(Holder& holder, const QObject* receiver, const char* slot) {
        static_assert(OwnedObserverHolder<Holder>);
        if (!holder.OwnedObserver()) holder.SetOwnedObserver(new UiObserver);
        return ConnectMember(AsQObject(holder.OwnedObserver()), UPDATE_SIGNAL, receiver, slot);
    }
    // Removes that connection; false when the holder has no observer or Qt
    // removed nothing.
    template <typename Holder>
    static bool Disconnect(Holder& holder, const QObject* receiver, const char* slot) {
        static_assert(OwnedObserverHolder<Holder>);
        if (!holder.OwnedObserver()) return false;
        return DisconnectMember(AsQObject(holder.OwnedObserver()), UPDATE_SIGNAL, receiver, slot);
    }

Q_SIGNALS:
    // String, as the member texts that connect to it spell it.
    void Update(const String& message);

private:
    // The signal as Qt's SIGNAL macro gives it.
    static constexpr const char* UPDATE_SIGNAL = "2Update(const String &)";
    // The observer viewed as a Qt object; null when it is none.
    static QObject* AsQObject(Observer* observer);
};

}  // namespace Nelo::Facet
