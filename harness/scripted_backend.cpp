#include "harness/scripted_backend.h"

// Every input call stops the virtual clock's count of polls in a row, so that only a
// pacing wait moves time on.

void ScriptedBackend::BeforeKeyTest() {
  InputCall();
  player_.BeforeKeyTest();
}

void ScriptedBackend::AfterKeyTest(bool found) {
  InputCall();
  player_.AfterKeyTest(found);
}

void ScriptedBackend::WaitForKey() {
  InputCall();
  player_.WaitForKey();
}

void ScriptedBackend::AfterKeyRead(uint8_t) {
  InputCall();
  player_.AfterKeyRead();
}

void ScriptedBackend::BeforePointerRead() {
  InputCall();
  player_.BeforePointerRead();
}

void ScriptedBackend::AfterPointerRead(const MouseState& state) {
  InputCall();
  player_.AfterPointerRead(state);
}
