#include "tools/scripted_backend.h"

// Every input call stops the virtual clock's count of polls in a row, so that only a
// pacing wait moves time on.

void ScriptedBackend::BeforeKeyTest() {
  NoteInputCall();
  player_.BeforeKeyTest();
}

void ScriptedBackend::AfterKeyTest(bool found) {
  NoteInputCall();
  player_.AfterKeyTest(found);
}

void ScriptedBackend::WaitForKey() {
  NoteInputCall();
  player_.WaitForKey();
}

void ScriptedBackend::AfterKeyRead(uint8_t) {
  NoteInputCall();
  player_.AfterKeyRead();
}

void ScriptedBackend::BeforePointerRead() {
  NoteInputCall();
  player_.BeforePointerRead();
}

void ScriptedBackend::AfterPointerRead(const MouseState& state) {
  NoteInputCall();
  player_.AfterPointerRead(state);
}
