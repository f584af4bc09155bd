/*
 * Forwards tick reads to the installed backend; without one, time stays 0.
 */
#include "platform/clock.h"

#include "platform/backend.h"

uint32_t ClockTicks() {
  Backend* backend = InstalledBackend();
  return backend != nullptr ? backend->ClockTicks() : 0;
}
