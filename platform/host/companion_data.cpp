/*
 * Holds the single CompanionData that its writer and readers share by reference.
 */
#include "platform/host/companion_data.h"

namespace {
CompanionData data;
}

CompanionData& TheCompanionData() {
  return data;
}
