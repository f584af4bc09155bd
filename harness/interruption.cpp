#include "harness/interruption.h"

#include <csignal>
#include <string>

#include "platform/png/png_writer.h"
#include "platform/system.h"

namespace {

volatile std::sig_atomic_t pending = 0;

void OnStopSignal(int signal_number) {
  if (pending == 0) {
    pending = signal_number;
    return;
  }
  // The user insists: no more waiting for a frame to end. Only calls that are safe in a
  // signal handler are made here.
  const char* partial = PictureBeingWritten();
  if (partial != nullptr) RemoveFileAtOnce(partial);
  static const char kSaid[] = "evofield-headless: interrupted again; stopped at once\n";
  SayAtOnce(kSaid, sizeof kSaid - 1);
  ExitAtOnce(InterruptionExitCode(signal_number));
}

}  // namespace

void CatchInterruptions(bool restart_calls) {
  CatchStopSignals(OnStopSignal, restart_calls);
}

int PendingInterruption() {
  return pending;
}

int InterruptionExitCode(int signal_number) {
  return 128 + signal_number;
}

std::string InterruptionMessage(int signal_number) {
  const std::string name = StopSignalName(signal_number);
  return "interrupted by " + (name.empty() ? "signal " + std::to_string(signal_number) : name);
}
