#pragma once
// How a headless run ends, and who ends it.

#include <string>

enum class EndReason {
  kQuit,         // ESC at a setup screen
  kFrames,       // the frame limit was reached
  kGenerations,  // the generation asked for was reached
  kScript,       // the script ran out at a setup screen
  kStall,        // the program waits for input that the script can never give
  kSession,      // a replayed session reached its end with no more input to give
  kMismatch,     // a replay parted from its session at a checkpoint
  kError,        // an output could not be written
  kSignal,       // a signal asked the runner to stop
};

const char* EndReasonName(EndReason reason);  // as written in the trace's `end` line

class RunEnder {
 public:
  virtual ~RunEnder() = default;
  // Records the end, writes `message` (if any) as one line on standard error and leaves
  // the program by throwing ProgramExit.
  [[noreturn]] virtual void EndRun(EndReason reason, const std::string& message) = 0;
};
