#pragma once
// A headless platform that plays a script of keys and pointer events to the program and
// ends the program's wait with ScriptEnded once the script has run out.

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "platform/headless/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

// Thrown when the program waits for input and the script has nothing left.
struct ScriptEnded {};

struct ScriptEvent {
  enum class Type { Char, Extended, Hold, Click, Release, Call };
  Type Kind = Type::Char;
  uint8_t Code = 0;              // Char, Extended
  int16_t Y = 0;                 // Hold, Click: the pointer's height (x stays mid-panel)
  uint16_t Buttons = 0;          // Hold: the buttons held from now on; Click: the button clicked
  std::function<void()> Action;  // Call: run when the program is next idle (checks mid-run)
};

inline ScriptEvent Event(ScriptEvent::Type kind, uint8_t code, int16_t y, uint16_t buttons) {
  ScriptEvent event;
  event.Kind = kind;
  event.Code = code;
  event.Y = y;
  event.Buttons = buttons;
  return event;
}
inline ScriptEvent Key(uint8_t code) {
  return Event(ScriptEvent::Type::Char, code, 0, 0);
}
inline ScriptEvent ExtendedKey(uint8_t key_code) {
  return Event(ScriptEvent::Type::Extended, key_code, 0, 0);
}
inline ScriptEvent Hold(int16_t y, uint16_t buttons = kLeftButtonBit) {
  return Event(ScriptEvent::Type::Hold, 0, y, buttons);
}
inline ScriptEvent Click(int16_t y, uint16_t button = kLeftButtonBit) {
  return Event(ScriptEvent::Type::Click, 0, y, button);
}
inline ScriptEvent Release() {
  return Event(ScriptEvent::Type::Release, 0, 0, 0);
}
inline ScriptEvent Call(std::function<void()> action) {
  ScriptEvent event = Event(ScriptEvent::Type::Call, 0, 0, 0);
  event.Action = std::move(action);
  return event;
}

// Events arrive as a person's would: at a pointer read that follows a poll which brought
// nothing new, or while the program waits for a key; never while a key is still unread.
class ScriptedBackend : public HeadlessBackend {
 public:
  void Add(const ScriptEvent& event) { script_.push_back(event); }
  template <class... Events>
  void Play(const Events&... events) {
    (Add(events), ...);
  }
  void Type(const char* text) {
    for (; *text != 0; ++text) Add(Key(static_cast<uint8_t>(*text)));
  }
  bool Finished() const { return script_.empty(); }
  int KeyReads() const { return key_reads_; }

  void AfterKeyTest(bool found) override { idle_ = !found; }
  void AfterKeyRead(uint8_t) override {
    idle_ = false;
    ++key_reads_;
  }
  void BeforePointerRead() override {
    HeadlessBackend::BeforePointerRead();
    if (!idle_ || Keys().Available()) return;
    if (script_.empty()) throw ScriptEnded{};
    DeliverNext();
  }
  void AfterPointerRead(const MouseState& state) override {
    idle_ = state.buttons == last_.buttons && state.x == last_.x && state.y == last_.y;
    last_ = state;
  }
  void WaitForKey() override {
    while (!Keys().Available()) {
      if (script_.empty()) throw ScriptEnded{};
      DeliverNext();
    }
  }

 private:
  void DeliverNext() {
    const ScriptEvent event = script_.front();
    script_.pop_front();
    MouseDriver& mouse = TheMouseDriver();
    switch (event.Kind) {
      case ScriptEvent::Type::Char:
        Keys().PushChar(event.Code);
        break;
      case ScriptEvent::Type::Extended:
        Keys().PushExtended(event.Code);
        break;
      case ScriptEvent::Type::Hold:
        mouse.HostMoveTo(560, event.Y);
        mouse.HostAllButtonsUp();
        mouse.HostButtonDown(event.Buttons);
        break;
      case ScriptEvent::Type::Click:
        mouse.HostMoveTo(560, event.Y);
        mouse.HostButtonDown(event.Buttons);
        mouse.HostButtonUp(event.Buttons);
        break;
      case ScriptEvent::Type::Release:
        mouse.HostAllButtonsUp();
        break;
      case ScriptEvent::Type::Call:
        event.Action();
        break;
    }
  }

  std::deque<ScriptEvent> script_;
  bool idle_ = true;  // the program's first input call counts as idle
  MouseState last_{};
  int key_reads_ = 0;
};
