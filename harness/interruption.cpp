#include "harness/interruption.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/system.h"
#include "platform/whole_file.h"

namespace {

volatile std::sig_atomic_t pending = 0;
volatile std::sig_atomic_t run_ended = 0;
volatile std::sig_atomic_t run_exit_code = 0;
// The line said at a second signal, made before any signal can come.
char said_again[128];
size_t said_again_size = 0;

void OnStopSignal(int signal_number) {
  if (pending == 0) {
    pending = signal_number;
    return;
  }
  // The user insists: no more waiting for a frame to end. Only calls that are safe in a
  // signal handler are made here.
  const char* partial = WholeFileBeingWritten();
  if (partial != nullptr) RemoveFileAtOnce(partial);
  SayAtOnce(said_again, said_again_size);
  ExitAtOnce(run_ended != 0 ? static_cast<int>(run_exit_code)
                            : InterruptionExitCode(signal_number));
}

}  // namespace

void CatchInterruptions(bool restart_calls, const char* program) {
  const std::string line = std::string(program) + ": interrupted again; stopped at once\n";
  said_again_size = std::min(line.size(), sizeof said_again);
  std::memcpy(said_again, line.data(), said_again_size);
  CatchStopSignals(OnStopSignal, restart_calls);
}

int PendingInterruption() {
  return pending;
}

void NoteRunEnded(int exit_code) {
  run_exit_code = exit_code;
  run_ended = 1;
}

int InterruptionExitCode(int signal_number) {
  return 128 + signal_number;
}

std::string InterruptionMessage(int signal_number) {
  const std::string name = StopSignalName(signal_number);
  return "interrupted by " + (name.empty() ? "signal " + std::to_string(signal_number) : name);
}
