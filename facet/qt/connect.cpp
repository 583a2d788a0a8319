/*
 * Wraps Qt's connect and disconnect by member text, refusing any null object or text before Qt is
 * asked.
 */
#include "facet/qt/connect.h"

#include <QtCore/QObject>

namespace Nelo::Facet {

bool ConnectMember(const QObject* sender, const char* signal, const QObject* receiver, const char* member) {
    if (!sender || !signal || !receiver || !member) return false;
    // A QMetaObject::Connection converts to true only when Qt made the link.
    return static_cast<bool>(QObject::connect(sender, signal, receiver, member));
}

bool DisconnectMember(const QObject* sender, const char* signal, const QObject* receiver, const char* member) {
    if (!sender || !signal || !receiver || !member) return false;
    return QObject::disconnect(sender, signal, receiver, member);
}

}  // namespace Nelo::Facet
