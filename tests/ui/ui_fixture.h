#pragma once
// The setup screen's test bench: default world, mode 1 display, the pointer as at start-up,
// a heap mark, and the runner's script player feeding keys and pointer events by the same
// rules as in a headless run.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/run_end.h"
#include "harness/script.h"
#include "harness/script_player.h"
#include "harness/scripted_backend.h"
#include "platform/display.h"
#include "platform/framebuffer.h"
#include "platform/headless/headless_backend.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "sim/world.h"
#include "ui/pointer_device.h"
#include "ui/setup_screen.h"
#include "ui/setup_screen_layout.h"

// Thrown when the program waits for input and the script has nothing left.
struct ScriptEnded {};

// Script lines for the pointer in the middle of the panel at height y.
inline std::string ClickAt(int y, char button = 'L') {
  return "click 560 " + std::to_string(y) + " " + button;
}
inline std::string HoldAt(int y, char button = 'L') {
  return "hold 560 " + std::to_string(y) + " " + button;
}

class UiTest : public ::testing::Test, public RunEnder {
 protected:
  void SetUp() override {
    InstallBackend(&idle_backend_);
    Keys().Clear();
    TheMouseDriver().SetPresent(true);
    TheMouseDriver().HostAllButtonsUp();
    SetDefaults(TheWorld);
    TheWorld.ReturnToMenu = true;
    Screen().Reset();
    CreatePointer();
    Pointer().SetXRange(kPointerMinX, kPointerMaxX);
    Pointer().SetYRange(kPointerMinY, kPointerMaxY);
    Pointer().SetPosition(kPointerStartX, kPointerStartY);
    MarkHeap(TheWorld.HeapMark);
  }
  void TearDown() override {
    ReleaseHeap(TheWorld.HeapMark);
    InstallBackend(nullptr);
    Keys().Clear();
    TheMouseDriver().HostAllButtonsUp();
  }

  // Adds lines of the runner's script language for the next RunSetup.
  void Play(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) {
      text_ += line;
      text_ += '\n';
      ++lines_;
    }
  }
  void Play(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Play({line});
  }
  // Runs `check` once every line played so far has been delivered, before the program
  // takes the next one: while it is idle, waiting for that line's event.
  void Check(std::function<void()> check) { checks_.emplace(lines_ + 1, std::move(check)); }

  // Runs the setup screen on what was played since the last run; true when it returned,
  // false when it was still waiting for input as the script ran out.
  bool RunSetup() {
    Script script;
    ScriptError error;
    std::istringstream in(text_);
    text_.clear();
    lines_ = 0;
    if (!ParseScript(in, script, error)) {
      ADD_FAILURE() << "script:" << error.line << ": " << error.message;
      return false;
    }
    ScriptPlayer player(script, *this);
    CheckingBackend backend(player, *this);
    InstallBackend(&backend);
    player.SetupEntered();
    bool returned = true;
    try {
      SetupScreen(TheWorld, page_);
    } catch (const ScriptEnded&) {
      returned = false;
    }
    finished_ = player.Exhausted();
    InstallBackend(&idle_backend_);
    EXPECT_TRUE(checks_.empty()) << "a check was never reached";
    checks_.clear();
    return returned;
  }
  // Every line of the last run was delivered.
  bool Finished() const { return finished_; }

  int32_t page_ = 1;

 private:
  // After every input call, the checks whose lines have all been delivered.
  class CheckingBackend : public ScriptedBackend {
   public:
    CheckingBackend(ScriptPlayer& player, UiTest& test)
        : ScriptedBackend(player), player_(player), test_(test) {}
    void BeforeKeyTest() override { ScriptedBackend::BeforeKeyTest(), Due(); }
    void AfterKeyTest(bool found) override { ScriptedBackend::AfterKeyTest(found), Due(); }
    void WaitForKey() override { ScriptedBackend::WaitForKey(), Due(); }
    void AfterKeyRead(uint8_t code) override { ScriptedBackend::AfterKeyRead(code), Due(); }
    void BeforePointerRead() override { ScriptedBackend::BeforePointerRead(), Due(); }
    void AfterPointerRead(const MouseState& state) override {
      ScriptedBackend::AfterPointerRead(state), Due();
    }

   private:
    void Due() { test_.RunDueChecks(player_.LastLineDelivered()); }
    ScriptPlayer& player_;
    UiTest& test_;
  };

  // The event of a check's line is delivered but not yet taken: a key waits in the buffer,
  // and nothing on the screen or in the world has changed for it.
  void RunDueChecks(int32_t delivered) {
    while (!checks_.empty() && checks_.begin()->first <= delivered) {
      const std::function<void()> check = std::move(checks_.begin()->second);
      checks_.erase(checks_.begin());
      check();
    }
  }

  [[noreturn]] void EndRun(EndReason reason, const std::string& message) override {
    if (reason == EndReason::kScript) {
      // Checks after the last line run while the program waits for more.
      for (auto& [line, check] : checks_) check();
      checks_.clear();
    } else {
      ADD_FAILURE() << EndReasonName(reason) << ": " << message;
    }
    throw ScriptEnded{};
  }

  HeadlessBackend idle_backend_;
  std::string text_;
  int32_t lines_ = 0;
  std::map<int32_t, std::function<void()>> checks_;
  bool finished_ = false;
};

// Pixels of the page on view in the rectangle x1..x2, y1..y2.
inline std::vector<uint8_t> Region(const Framebuffer& fb, int page, int x1, int y1, int x2,
                                   int y2) {
  std::vector<uint8_t> out;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) out.push_back(fb.Pixel(page, x, y));
  return out;
}

// True when the rectangle x1..x2, y1..y2 of page 0 holds exactly what `draw` puts there
// on a blank scratch page.
inline bool ShowsDrawing(int x1, int y1, int x2, int y2,
                         const std::function<void(Framebuffer&)>& draw) {
  Framebuffer reference;
  reference.Reset();
  draw(reference);
  return Region(Screen(), 0, x1, y1, x2, y2) == Region(reference, 0, x1, y1, x2, y2);
}

// True when the cells of `text` at (x, y) on page 0 hold exactly that text in `colour`
// and nothing else. The glyphs come from the font itself, never from the test.
inline bool ShowsText(int x, int y, std::string_view text, int colour) {
  const int x2 = x + 8 * static_cast<int>(text.size()) - 1;
  return ShowsDrawing(x, y, x2, y + 7, [&](Framebuffer& fb) {
    fb.SetColour(colour);
    fb.DrawText(x, y, text);
  });
}

// Pixels of `colour` on page 0 in the rectangle.
inline int CountColour(int colour, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (uint8_t p : Region(Screen(), 0, x1, y1, x2, y2)) n += p == colour ? 1 : 0;
  return n;
}
