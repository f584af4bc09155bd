#pragma once
// Stopping a headless run (or a sweep of them) cleanly when the user or the system asks it
// to stop.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT are caught. The first one is only noted: the runner
// looks for it at every frame boundary and input call and then ends the run as after a
// failed output (every output keeps the whole lines written so far, the trace has no
// `end` line), says so on one line and exits with 128 + the signal's number. A second
// signal ends the process at once with that code, removing a whole file half written.

#include <string>

// Installs the handlers. With `restart_calls` false a signal also breaks off a read or a
// wait under way (for a script typed at a terminal or fed by a pipe, for a sweep's runs);
// with true, reads and writes carry on as if nothing had happened and only the note is
// left. `program` names the process in the line said at a second signal.
void CatchInterruptions(bool restart_calls, const char* program = "evofield-headless");

// The number of the first signal caught, or 0.
int PendingInterruption();

// The run has ended (its trace's `end` line is on the disk) with `exit_code`: a second
// signal from now on ends the process with that code, not with 128 + its number.
void NoteRunEnded(int exit_code);

// 128 + the signal's number.
int InterruptionExitCode(int signal_number);

// "interrupted by SIGINT".
std::string InterruptionMessage(int signal_number);
