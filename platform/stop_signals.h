#pragma once
// The signals that ask a program to stop (SIGTERM from a session's log-out, SIGINT from Ctrl+C,
// SIGHUP from a closed terminal) turned into something a program can wait for: the handler only
// records the signal and writes one byte to a pipe, and the program ends its own way (the window's
// shut-down, the command-line tool's file finished) and exits 128 + the signal.

// Installs the handlers; false when the pipe could not be made (the signals keep their defaults).
bool InstallStopSignals();
// A descriptor that becomes readable when a stop signal arrives (-1 before InstallStopSignals).
int StopSignalFd();
// The first stop signal taken, 0 while none came.
int TakenStopSignal();
