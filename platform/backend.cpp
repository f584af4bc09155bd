#include "platform/backend.h"

namespace {
Backend* installed = nullptr;
}

void InstallBackend(Backend* backend) {
  installed = backend;
}
Backend* InstalledBackend() {
  return installed;
}

#include "platform/clock.h"

uint32_t ClockTicks() {
  return installed ? installed->ClockTicks() : 0;
}
