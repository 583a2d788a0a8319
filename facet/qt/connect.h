#pragma once
// Connections by member text, as the shell's operations take them: a slot
// signature behind Qt's slot prefix ("1Save()") or a signal signature behind
// its signal prefix ("2Changed()"), as Qt's SLOT and SIGNAL macros give them.

class QObject;

namespace Nelo::Facet {

// Connects the sender's signal (its text behind the signal prefix) to the
// receiver's member; true when Qt made the connection. A missing object or
// text, or a member that Qt cannot find or match, gives false.
bool ConnectMember(const QObject* sender, const char* signal, const QObject* receiver, const char* member);
// Undoes that connection; true when one was removed.
bool DisconnectMember(const QObject* sender, const char* signal, const QObject* receiver, const char* member);

}  // namespace Nelo::Facet
