#pragma once
// The process's environment and the POSIX services the runtime leans on.

#include <cstdint>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

// An empty value counts as set.
bool IsEnvironmentSet(const String& name);
// The variable's value, or the fallback when it is unset (not when empty).
String GetEnvironment(const String& name, const String& fallback = String());
// "HOME", or "/" when unset.
String HomeDirectory();
// "TMPDIR", or "/tmp" when unset.
String TempDirectory();

// From the user's password entry. A user without one raises "No such uid: "
// and the id under RAISE_ERROR, else gives the empty text.
String UserLoginName(int user_id, const OnMissing& on_missing = RAISE_ERROR);
// The whole GECOS field, unsplit.
String UserFullName(int user_id, const OnMissing& on_missing = RAISE_ERROR);
String CurrentUserLoginName(const OnMissing& on_missing = RAISE_ERROR);
String CurrentUserFullName(const OnMissing& on_missing = RAISE_ERROR);

String HostName();
int ProcessId();
int UserId();
int EffectiveUserId();
int GroupId();
int EffectiveGroupId();
// Raises "Assert failed: r!=NULL" when the system cannot tell.
String CurrentDirectory();

// Bytes allocated through the C heap, memory-mapped blocks included.
std::uint64_t MemoryInUse();
String ErrorText(int error_number);
String SignalText(int signal_number);

// Host name, process id and a per-process counter: "host_1234_0", "host_1234_1", ...
String UniqueName();

// Runs the text through the shell, sharing our standard streams; any
// non-zero status raises "Command failed: " and the command.
void RunCommand(const String& command);
// Returns nanosleep's result: 0, or -1 when interrupted or given a negative time.
int Sleep(double seconds);
// Spins on the program clock; never returns while the clock is frozen.
void BusyWait(double seconds);

}  // namespace Nelo
