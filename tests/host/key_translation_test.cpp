/*
 * Checks the two routes by which typing reaches the program: key-downs through TranslateKeyDown,
 * and typed text through TranslateText. A key-down yields a character code, an extended code, a
 * control for the window, or nothing. The routes must not overlap: a key that also produces text
 * has to give nothing as a key-down. Small helpers build the key-downs, and they nest to combine
 * modifiers.
 */
#include "platform/host/key_translation.h"

#include <gtest/gtest.h>

namespace {

using Kind = KeyAction::Kind;

HostKeyDown Key(HostKey key) {
  HostKeyDown down;
  down.key = key;
  return down;
}
// The character goes in unshifted and in lower case; the modifiers travel beside it as flags.
HostKeyDown Letter(char c, bool ctrl, bool alt = false) {
  HostKeyDown down = Key(HostKey::kLetter);
  down.letter = c;
  down.ctrl = ctrl;
  down.alt = alt;
  return down;
}
HostKeyDown Function(int n) {
  HostKeyDown down = Key(HostKey::kFunction);
  down.number = n;
  return down;
}
// The same physical key is a digit or a cursor key depending on Num Lock, so the flag is part of
// the event.
HostKeyDown Keypad(char c, bool num_lock) {
  HostKeyDown down = Key(HostKey::kKeypad);
  down.letter = c;
  down.num_lock = num_lock;
  return down;
}
HostKeyDown Ctrl(HostKeyDown down) {
  down.ctrl = true;
  return down;
}
// Overwrites shift, alt and repeat together but leaves ctrl alone, so it can be nested with Ctrl()
// in either order without losing that flag.
HostKeyDown With(HostKeyDown down, bool shift, bool alt, bool repeat) {
  down.shift = shift;
  down.alt = alt;
  down.repeat = repeat;
  return down;
}

TEST(TranslateKeyDown, KeysWithoutCharactersGiveTheirPcCodes) {
  struct Case {
    const char* name;
    HostKeyDown down;
    Kind kind;
    uint8_t code;
  };
  // Ctrl with a letter gives its place in the alphabet: 'z' is 122, less 'a' at 97, plus 1, which
  // makes 26. Function keys run on from 59, so F10 is 68; F11 leaves that series and becomes a
  // control with code 0. A keypad key without Num Lock shares the code of its cursor key, as 4
  // does with Left at 75.
  const Case cases[] = {
      {"Enter", Key(HostKey::kReturn), Kind::kChar, 13},
      {"keypad Enter", Key(HostKey::kKeypadEnter), Kind::kChar, 13},
      {"ESC", Key(HostKey::kEscape), Kind::kChar, 27},
      {"Backspace", Key(HostKey::kBackspace), Kind::kChar, 8},
      {"Tab", Key(HostKey::kTab), Kind::kChar, 9},
      {"Shift+Tab", With(Key(HostKey::kTab), true, false, false), Kind::kExtended, 15},
      {"Left", Key(HostKey::kLeft), Kind::kExtended, 75},
      {"Right", Key(HostKey::kRight), Kind::kExtended, 77},
      {"Up", Key(HostKey::kUp), Kind::kExtended, 72},
      {"Down", Key(HostKey::kDown), Kind::kExtended, 80},
      {"Home", Key(HostKey::kHome), Kind::kExtended, 71},
      {"End", Key(HostKey::kEnd), Kind::kExtended, 79},
      {"PgUp", Key(HostKey::kPageUp), Kind::kExtended, 73},
      {"PgDn", Key(HostKey::kPageDown), Kind::kExtended, 81},
      {"Ins", Key(HostKey::kInsert), Kind::kExtended, 82},
      {"Del", Key(HostKey::kDelete), Kind::kExtended, 83},
      {"F1", Function(1), Kind::kExtended, 59},
      {"F10", Function(10), Kind::kExtended, 68},
      {"Ctrl+F1", Ctrl(Function(1)), Kind::kExtended, 59},
      {"F11 is no classic key: the host's", Function(11), Kind::kControl, 0},
      {"repeated Left", With(Key(HostKey::kLeft), false, false, true), Kind::kExtended, 75},
      {"repeated Backspace", With(Key(HostKey::kBackspace), false, false, true), Kind::kChar, 8},
      {"Ctrl+A", Letter('a', true), Kind::kChar, 1},
      {"Ctrl+Z", Letter('z', true), Kind::kChar, 26},
      {"keypad 4 without Num Lock", Keypad('4', false), Kind::kExtended, 75},
      {"keypad . without Num Lock", Keypad('.', false), Kind::kExtended, 83},
      {"keypad 0 without Num Lock", Keypad('0', false), Kind::kExtended, 82},
  };
  for (const Case& c : cases) {
    const KeyAction action = TranslateKeyDown(c.down);
    EXPECT_EQ(action.kind, c.kind) << c.name;
    EXPECT_EQ(action.code, c.code) << c.name;
  }
}

// These keys type characters, which arrive as text input; their key-downs must give nothing
// or the program would see each of them twice.
TEST(TranslateKeyDown, KeysThatTypeCharactersLeaveThemToTextInput) {
  // Ctrl and Alt held together stand for AltGr, so Ctrl+Alt+q must not be taken for Ctrl+Q, which
  // would give 17. Alt alone with a letter gives nothing here either.
  const HostKeyDown downs[] = {
      Letter('s', false), Letter('a', false),   Letter('q', true, true),  // AltGr+q types '@'
      Keypad('4', true),  Key(HostKey::kOther), Key(HostKey::kModifier), Letter('a', false, true),
  };
  for (const HostKeyDown& down : downs)
    EXPECT_EQ(TranslateKeyDown(down).kind, Kind::kNothing) << int(down.letter);
}

TEST(TranslateKeyDown, HostControlsAreTakenByTheWindowOncePerPress) {
  struct Case {
    const char* name;
    HostKeyDown down;
    HostControl control;
  };
  // Modifiers choose between controls on one key: F12 alone is fast, Shift makes it x4, and Ctrl
  // wins over Shift, so Ctrl+Shift+F12 is still the movie.
  const Case cases[] = {
      {"Alt+Enter", With(Key(HostKey::kReturn), false, true, false),
       HostControl::kToggleFullscreen},
      {"Alt+keypad Enter", With(Key(HostKey::kKeypadEnter), false, true, false),
       HostControl::kToggleFullscreen},
      {"Pause", Key(HostKey::kPause), HostControl::kPause},
      {"F12", Function(12), HostControl::kToggleFast},
      {"Shift+F12", With(Function(12), true, false, false), HostControl::kToggleFour},
      {"F11", Function(11), HostControl::kStep},
      {"Print Screen", Key(HostKey::kPrintScreen), HostControl::kScreenshot},
      {"Ctrl+Print Screen", Ctrl(Key(HostKey::kPrintScreen)), HostControl::kScreenshot},
      {"Ctrl+F11", Ctrl(Function(11)), HostControl::kScreenshot},
      {"Ctrl+F12", Ctrl(Function(12)), HostControl::kToggleMovie},
      {"Ctrl+Shift+F12", Ctrl(With(Function(12), true, false, false)), HostControl::kToggleMovie},
  };
  for (const Case& c : cases) {
    const KeyAction action = TranslateKeyDown(c.down);
    EXPECT_EQ(action.kind, Kind::kControl) << c.name;
    EXPECT_EQ(action.control, c.control) << c.name;
    // Holding the key down must not toggle it again and again, nor type anything.
    HostKeyDown held = c.down;
    // Unlike Left or Backspace, whose repeats keep their codes, a repeated control is swallowed.
    held.repeat = true;
    EXPECT_EQ(TranslateKeyDown(held).kind, Kind::kNothing) << c.name;
  }
}

TEST(TranslateText, PrintableCharactersPassAsTheyAre) {
  EXPECT_EQ(TranslateText("S"), std::vector<uint8_t>({'S'}));
  EXPECT_EQ(TranslateText(" -.~"), std::vector<uint8_t>({' ', '-', '.', '~'}));
  EXPECT_EQ(TranslateText("12"), std::vector<uint8_t>({'1', '2'}));
}

TEST(TranslateText, LettersOfOtherLanguagesTakeTheirCodePage437Codes) {
  // The UTF-8 pair is decoded first and then looked up: C3 A4 is U+00E4, or 228, which has code
  // 132 in code page 437.
  EXPECT_EQ(TranslateText("\xC3\xA4"), std::vector<uint8_t>({132}));  // a umlaut
  EXPECT_EQ(TranslateText("\xC3\xA9"), std::vector<uint8_t>({130}));  // e acute
  EXPECT_EQ(TranslateText("\xC3\x9F"), std::vector<uint8_t>({225}));  // sharp s
  // The literal is split because a hex escape takes in all hex digits that follow; "\xB05" would
  // be one oversized escape.
  EXPECT_EQ(TranslateText("\xC2\xB0"
                          "5"),
            std::vector<uint8_t>({248, '5'}));  // degree sign
}

TEST(TranslateText, UnknownAndMalformedInputIsDropped) {
  EXPECT_TRUE(TranslateText("\xE2\x82\xAC").empty());      // euro sign: not on the PC
  EXPECT_TRUE(TranslateText("\xF0\x9F\x98\x80").empty());  // emoji
  // Tab is dropped here because its key-down already gives 9.
  EXPECT_TRUE(TranslateText("\x7F\x01\t").empty());        // control codes
  // Only the lead byte is lost: 'A' is no continuation byte, so decoding starts afresh with it.
  // Splitting the literal keeps 'A' out of the escape.
  EXPECT_EQ(TranslateText("\xC3"
                          "A"),
            std::vector<uint8_t>({'A'}));  // cut-off sequence
  // FF can't begin a UTF-8 sequence, so it is skipped alone and the 'b' survives.
  EXPECT_EQ(TranslateText("\xFF"
                          "b"),
            std::vector<uint8_t>({'b'}));
  // Two of the euro sign's three bytes; the decoder has to stop at the end of the string.
  EXPECT_TRUE(TranslateText("\xE2\x82").empty());  // truncated at the end
}

}  // namespace
