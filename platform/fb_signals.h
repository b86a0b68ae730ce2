#pragma once
// The Firebird client library catches SIGINT and SIGTERM itself and then shuts the engine down
// (embedded databases with it) before the program can save what the user is editing. This keeps
// the engine running through such a signal and hands the signal to the program's own orderly end.

// Registers the veto with the client library. onSignal runs on the library's own shut-down
// thread, so it must only do what is safe there (write to a pipe). False when the library
// refused the registration.
bool KeepFirebirdUpOnSignals(void (*onSignal)());

// Shuts the client library and the embedded engine down, once, from the calling thread; for the
// end of the program, when no connection is left. The library's own exit handler then finds
// nothing more to do. Should the engine not come back within half a minute, the process ends
// with exitCode all the same: its work is saved, and a process left hanging would keep the
// engine's lock, and with it every later start of the program on this computer.
void EndFirebird(int exitCode);
