#include "sim/run_observer.h"

namespace {
RunObserver nobody;
RunObserver* current = &nobody;
}  // namespace

void SetRunObserver(RunObserver* observer) {
  current = observer ? observer : &nobody;
}
RunObserver& Observer() {
  return *current;
}
