/*
 * Edits a number as text in which the "_" cursor is an ordinary character, so moving the cursor
 * swaps two characters and typing inserts in front of it. EditKey changes the state in place and
 * reports the effect; cancel and commit leave the text as it was, cursor included.
 */
#include "ui/editor.h"

#include <utility>

#include "platform/keyboard.h"
#include "ui/value_text.h"

namespace {

// The cursor is always the character at P; indices below are 0-based.
size_t At(int32_t place) {
  return static_cast<size_t>(place - 1);
}

}  // namespace

EditState StartEdit(const std::string& value_text) {
  EditState state{value_text + "_", 0};
  state.cursor = static_cast<int32_t>(state.text.size());
  return state;
}

std::string WithoutCursor(const EditState& state) {
  std::string text = state.text;
  text.erase(At(state.cursor), 1);
  return text;
}

EditResult EditKey(EditState& state, uint8_t code, uint8_t extended) {
  std::string& text = state.text;
  int32_t& p = state.cursor;
  const auto length = static_cast<int32_t>(text.size());

  if (code == 0) {
    switch (extended) {
      case keycode::kLeft:
        if (p <= 1) return {};
        // From "12_" with p = 3, Left gives "1_2" with p = 2.
        std::swap(text[At(p - 1)], text[At(p)]);
        --p;
        return {EditEffect::kText};
      case keycode::kRight:
        if (length <= p) return {};
        std::swap(text[At(p)], text[At(p + 1)]);
        ++p;
        return {EditEffect::kText};
      case keycode::kDelete:
        if (length <= p) return {};
        // Removes the character after the cursor, so p stays: "1_2" becomes "1_".
        text.erase(At(p + 1), 1);
        return {EditEffect::kTextAndBox};
      default:
        return {};
    }
  }
  // Points and minus signs are taken at any place; whether the text is a number is tested only on
  // Enter.
  if ((code >= '0' && code <= '9') || code == '.' || code == '-') {
    // The cursor counts, so typing can reach nine characters besides it.
    if (text.size() >= kEditTextLimit) return {};
    text.insert(At(p), 1, static_cast<char>(code));
    ++p;
    return {EditEffect::kTextAndBox};
  }
  switch (code) {
    case keycode::kBackspace:
      if (p <= 1) return {};
      text.erase(At(p - 1), 1);
      --p;
      return {EditEffect::kTextAndBox};
    case keycode::kEsc:
      return {EditEffect::kCancel};
    case keycode::kEnter: {
      const std::optional<double> value = EditTextToReal(WithoutCursor(state));
      if (!value) return {};  // no number: editing goes on, nothing shown
      return {EditEffect::kCommit, *value};
    }
    default:
      return {};
  }
}
