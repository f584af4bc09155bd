/*
 * Runs the setup screen: it draws the settings, waits for a button or key, edits rows until start
 * or exit is chosen, then creates a population or requests quitting. Text and boxes are erased by
 * drawing them again in black, so the code must still know exactly what is on the screen. The draw
 * colour is shared state: the value helpers use whichever was set last.
 */
#include "ui/setup_screen.h"

#include <string>

#include "platform/display.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "sim/population.h"
#include "ui/choice.h"
#include "ui/editor.h"
#include "ui/pointer_device.h"
#include "ui/setting_rows.h"
#include "ui/setup_screen_layout.h"

namespace {

using colour::kBlack, colour::kLightGreen, colour::kLightRed, colour::kWhite, colour::kYellow;

void DrawBox(const BoxCorners& box) {
  DrawRectangle(box.x1, box.y1, box.x2, box.y2);
}

void DrawValue(int32_t row, const std::string& text) {
  const ValuePosition at = ValueTextPosition(row);
  DrawText(at.x, at.y, text);
}

// The box is laid out from the text's length, so erasing it takes a text as long as the one it was
// drawn for.
void DrawValueBox(int32_t row, const std::string& text) {
  DrawBox(ValueBox(row, static_cast<int32_t>(text.size())));
}

void DrawValueAndBox(int32_t row, const std::string& text) {
  DrawValue(row, text);
  DrawValueBox(row, text);
}

void DrawScreen(const World& world) {
  ShowPage(0);
  SetDrawPage(0);
  ClearPage();
  SetColour(kWhite);
  DrawLine(kDividerX, 0, kDividerX, kScreenHeight - 1);
  for (int32_t i = 1; i <= kRowCount; ++i) {
    const ValuePosition label = LabelPosition(i);
    DrawText(label.x, label.y, Row(i).setting.label);
    const ValuePosition mark = MarkPosition(i);
    DrawText(mark.x, mark.y, "_");
  }
  SetColour(kLightGreen);
  DrawText(kStartText.x, kStartText.y, "START EVOLUTION");
  DrawText(kStartText.x, kStartText.y + 1, "_");
  DrawBox(kStartBox);
  SetColour(kLightRed);
  DrawText(kExitText.x, kExitText.y, "ESC = EXIT PROGRAM");
  DrawBox(kExitBox);
  SetColour(kWhite);
  for (int32_t i = 1; i <= kRowCount; ++i) DrawValueAndBox(i, ValueText(world.Settings, i));
}

void EditRow(World& world, int32_t row) {
  Pointer().Hide();
  EditState state = StartEdit(ValueText(world.Settings, row));
  SetColour(kBlack);
  // The box on the screen was sized without the cursor, so that text is used to erase it. The
  // digits need no erasing, as the yellow text goes over them at the same position.
  DrawValueBox(row, WithoutCursor(state));
  SetColour(kYellow);
  DrawValueAndBox(row, state.text);

  for (;;) {
    const uint8_t code = ReadKeyCode();
    // An extended key arrives as 0 and then a second code, which must be read now or it would be
    // taken for a key of its own.
    const uint8_t extended = code == 0 ? ReadKeyCode() : 0;
    // EditKey overwrites the state, and the old text is needed to erase what is shown.
    const EditState before = state;
    const EditResult result = EditKey(state, code, extended);
    if (result.effect == EditEffect::kText) {
      SetColour(kBlack);
      DrawValue(row, before.text);
      SetColour(kYellow);
      DrawValue(row, state.text);
    } else if (result.effect == EditEffect::kTextAndBox) {
      SetColour(kBlack);
      DrawValueAndBox(row, before.text);
      SetColour(kYellow);
      DrawValueAndBox(row, state.text);
    } else if (result.effect == EditEffect::kCommit) {
      StoreValue(world.Settings, row, result.value);
      break;
    } else if (result.effect == EditEffect::kCancel) {
      break;
    }
  }

  SetColour(kBlack);
  // Neither way out of the loop changes the text, so this still matches the screen, cursor
  // included.
  DrawValueAndBox(row, state.text);
  SetColour(kWhite);
  // Read back from the settings, so a clamped entry shows the value really stored and a cancelled
  // one shows the old value.
  DrawValueAndBox(row, ValueText(world.Settings, row));
  Pointer().Show();
}

}  // namespace

void SetupScreen(World& world, int32_t& page) {
  DrawScreen(world);
  Pointer().Show();
  int32_t choice = kChoiceNone;
  for (;;) {
    bool button_down = false;
    for (;;) {
      Pointer().Read();
      button_down = PointerFields().LeftButton != 0 || PointerFields().RightButton != 0;
      if (button_down || KeyAvailable()) break;
    }

    choice = kChoiceNone;
    if (button_down) choice = ChoiceFromPointer(PointerFields().Y);
    // Asked again because a button alone may have ended the wait. If both arrived, a matching key
    // overrides the pointer's choice and any other key leaves it.
    if (KeyAvailable()) choice = ChoiceFromKey(ReadKeyCode(), choice);
    if (choice >= 1 && choice <= kRowCount) EditRow(world, choice);
    if (choice == kChoiceStart || choice == kChoiceExit) break;
  }

  Pointer().Hide();
  // Leaving discards the previous population, if any, as a whole.
  ReleaseHeap(world.HeapMark);
  if (choice == kChoiceExit) {
    world.QuitRequested = true;
    return;
  }
  // Has to come after ReleaseHeap, which would otherwise discard the new population too.
  CreatePopulation(world);
  page = 0;
  ShowPage(0);
  world.ReturnToMenu = false;
}
