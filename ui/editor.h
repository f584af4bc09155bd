#pragma once
// The parameter editor's key handling, on the edit text and its cursor alone; the setup
// screen draws what it reports.

#include <cstdint>
#include <string>

// The edit text T (the number with the cursor "_" inside it) and the cursor's place P in
// it, counted from 1.
struct EditState {
  std::string text;
  int32_t cursor = 0;
};

// Typing stops once the text, cursor included, is this long.
inline constexpr size_t kEditTextLimit = 10;

// What a key did, so the screen knows what to erase and redraw.
enum class EditEffect {
  kNone,        // nothing changed
  kText,        // the cursor moved: redraw the text, the box stays
  kTextAndBox,  // the text changed: redraw the text and its box
  kCancel,      // ESC: the setting stays as it was
  kCommit,      // Enter on a valid number: store `Value` (not yet clamped)
};

struct EditResult {
  EditEffect effect = EditEffect::kNone;
  double value = 0;
};

// The value text with the cursor appended, the cursor at the end.
EditState StartEdit(const std::string& value_text);

// One key: `code` as read; when it is 0 (an extended key), `extended` is the second code.
EditResult EditKey(EditState& state, uint8_t code, uint8_t extended);

// The text without its cursor.
std::string WithoutCursor(const EditState& state);
