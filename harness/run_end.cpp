/*
 * Maps each end reason to the fixed word that stands for it in the trace.
 */
#include "harness/run_end.h"

const char* EndReasonName(EndReason reason) {
  switch (reason) {
    case EndReason::kQuit:
      return "quit";
    case EndReason::kFrames:
      return "frames";
    case EndReason::kGenerations:
      return "generations";
    case EndReason::kScript:
      return "script";
    case EndReason::kStall:
      return "stall";
    case EndReason::kSession:
      return "session";
    case EndReason::kMismatch:
      return "mismatch";
    case EndReason::kError:
      return "error";
    case EndReason::kSignal:
      return "signal";
  }
  // Reached when no case matches, so a new enumerator without its own case would read as an error.
  return "error";
}
