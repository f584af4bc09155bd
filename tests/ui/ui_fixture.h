#pragma once
// The setup screen's test bench: default world, mode 1 display, the pointer as at start-up,
// a heap mark, and a scripted keyboard and mouse.

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "app/pointer_device.h"
#include "platform/display.h"
#include "platform/framebuffer.h"
#include "platform/heap.h"
#include "scripted_backend.h"
#include "sim/world.h"
#include "ui/setup_screen.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(&backend_);
    Keys().Clear();
    TheMouseDriver().SetPresent(true);
    TheMouseDriver().HostAllButtonsUp();
    SetDefaults(TheWorld);
    TheWorld.ReturnToMenu = true;
    Screen().Reset();
    CreatePointer();
    Pointer().SetXRange(480, 640);
    Pointer().SetYRange(0, 350);
    Pointer().SetPosition(560, 170);
    MarkHeap(TheWorld.HeapMark);
  }
  void TearDown() override {
    ReleaseHeap(TheWorld.HeapMark);
    InstallBackend(nullptr);
    Keys().Clear();
    TheMouseDriver().HostAllButtonsUp();
  }

  // Runs the setup screen on the script; true when it returned, false when it was still
  // waiting for input as the script ran out.
  bool RunSetup() {
    try {
      SetupScreen(TheWorld, page_);
      return true;
    } catch (const ScriptEnded&) {
      return false;
    }
  }

  ScriptedBackend backend_;
  int32_t page_ = 1;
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
