/*
 * Queues keystrokes and hands them out one code at a time, calling the installed backend around
 * each test and read. An extended key takes one place in the queue but reads as two codes: Pop
 * returns 0 and keeps the key code in pending_second_, which goes out before the next stroke.
 */
#include "platform/keyboard.h"

#include "platform/backend.h"

namespace {
KeyBuffer key_buffer;
}

KeyBuffer& Keys() {
  return key_buffer;
}

bool KeyBuffer::PushChar(uint8_t code) {
  if (static_cast<int>(strokes_.size()) >= kCapacity) return false;
  strokes_.push_back({code, 0});
  return true;
}

bool KeyBuffer::PushExtended(uint8_t key_code) {
  if (static_cast<int>(strokes_.size()) >= kCapacity) return false;
  strokes_.push_back({0, key_code});
  return true;
}

bool KeyBuffer::PushCode(uint8_t code) {
  if (static_cast<int>(strokes_.size()) >= kCapacity) return false;
  // The mark tells a lone 0 from the start of an extended key, so Pop leaves nothing pending after
  // it.
  strokes_.push_back({code, 0, true});
  return true;
}

uint8_t KeyBuffer::Pop() {
  if (pending_second_ >= 0) {
    const uint8_t code = static_cast<uint8_t>(pending_second_);
    pending_second_ = -1;
    return code;
  }
  if (strokes_.empty()) return 0;
  const Stroke stroke = strokes_.front();
  strokes_.pop_front();
  if (stroke.code == 0 && !stroke.single) pending_second_ = stroke.key_code;
  return stroke.code;
}

void KeyBuffer::Clear() {
  strokes_.clear();
  pending_second_ = -1;
}

int KeyBuffer::CodesWaiting() const {
  int codes = pending_second_ >= 0 ? 1 : 0;
  for (const Stroke& s : strokes_) codes += s.code == 0 && !s.single ? 2 : 1;
  return codes;
}

bool KeyAvailable() {
  Backend* backend = InstalledBackend();
  // Called before the buffer is looked at, so a key pushed during this call is found by the same
  // test.
  if (backend != nullptr) backend->BeforeKeyTest();
  const bool found = key_buffer.Available();
  if (backend != nullptr) backend->AfterKeyTest(found);
  return found;
}

uint8_t ReadKeyCode() {
  Backend* backend = InstalledBackend();
  // Without a backend nothing waits, and an empty buffer reads as 0.
  if (!key_buffer.Available() && backend != nullptr) backend->WaitForKey();
  const uint8_t code = key_buffer.Pop();
  if (backend != nullptr) backend->AfterKeyRead(code);
  return code;
}

uint8_t UpperCase(uint8_t code) {
  return code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - 'a' + 'A') : code;
}
