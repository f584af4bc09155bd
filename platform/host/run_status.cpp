/*
 * Holds the single RunStatus that its writer and readers share by reference.
 */
#include "platform/host/run_status.h"

namespace {
RunStatus status;
}

RunStatus& TheRunStatus() {
  return status;
}
