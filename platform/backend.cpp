/*
 * Keeps the one backend pointer that the platform services look up.
 */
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
