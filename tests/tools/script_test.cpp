#include "tools/script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/mouse_driver.h"

namespace {

Script Parse(const std::string& text) {
  std::istringstream in(text);
  Script script;
  ScriptError error;
  EXPECT_TRUE(ParseScript(in, script, error)) << error.line << ": " << error.message;
  return script;
}

ScriptError Fail(const std::string& text) {
  std::istringstream in(text);
  Script script;
  ScriptError error;
  EXPECT_FALSE(ParseScript(in, script, error)) << text;
  return error;
}

struct KeyCase {
  const char* line;
  KeyForm form;
  uint8_t code;
};

TEST(ScriptKeys, NamesCharactersAndCodes) {
  const KeyCase cases[] = {
      {"key S", KeyForm::kChar, 'S'},         {"key s", KeyForm::kChar, 's'},
      {"KEY .", KeyForm::kChar, '.'},         {"key space", KeyForm::kChar, 32},
      {"key Enter", KeyForm::kChar, 13},      {"key esc", KeyForm::kChar, 27},
      {"key BACKSPACE", KeyForm::kChar, 8},   {"key tab", KeyForm::kChar, 9},
      {"key left", KeyForm::kExtended, 75},   {"key RIGHT", KeyForm::kExtended, 77},
      {"key up", KeyForm::kExtended, 72},     {"key down", KeyForm::kExtended, 80},
      {"key delete", KeyForm::kExtended, 83}, {"key home", KeyForm::kExtended, 71},
      {"key end", KeyForm::kExtended, 79},    {"key insert", KeyForm::kExtended, 82},
      {"key pgup", KeyForm::kExtended, 73},   {"key PgDn", KeyForm::kExtended, 81},
      {"key f1", KeyForm::kExtended, 59},     {"key F10", KeyForm::kExtended, 68},
      {"code 35", KeyForm::kCode, 35},        {"code 0", KeyForm::kCode, 0},
      {"code 255", KeyForm::kCode, 255},      {"  key   5   # five", KeyForm::kChar, '5'},
  };
  for (const KeyCase& c : cases) {
    const Script script = Parse(c.line);
    ASSERT_EQ(script.blocks.size(), 1u) << c.line;
    ASSERT_EQ(script.blocks[0].events.size(), 1u) << c.line;
    const ScriptEvent& e = script.blocks[0].events[0];
    EXPECT_EQ(e.kind, EventKind::kKey) << c.line;
    EXPECT_EQ(e.form, c.form) << c.line;
    EXPECT_EQ(e.code, c.code) << c.line;
  }
}

TEST(ScriptKeys, TypeGivesOneKeyPerCharacter) {
  const Script script = Parse("type -12.5x");
  ASSERT_EQ(script.blocks[0].events.size(), 6u);
  EXPECT_EQ(script.blocks[0].events[0].code, '-');
  EXPECT_EQ(script.blocks[0].events[5].code, 'x');
  for (const ScriptEvent& e : script.blocks[0].events) EXPECT_EQ(e.line, 1);
}

TEST(ScriptPointer, ClickHoldRelease) {
  const Script script = Parse("click 500 270\nclick 1 2 r\nhold 600 10 LM\nhold 0 0 -\nrelease");
  const auto& e = script.blocks[0].events;
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].kind, EventKind::kClick);
  EXPECT_EQ(e[0].buttons, kLeftButtonBit);
  EXPECT_EQ(e[0].x, 500);
  EXPECT_EQ(e[0].y, 270);
  EXPECT_EQ(e[1].buttons, kRightButtonBit);
  EXPECT_EQ(e[2].kind, EventKind::kHold);
  EXPECT_EQ(e[2].buttons, kLeftButtonBit | kMiddleButtonBit);
  EXPECT_EQ(e[3].buttons, 0);
  EXPECT_EQ(e[4].kind, EventKind::kRelease);
  EXPECT_EQ(e[4].line, 5);
}

TEST(ScriptBlocks, GatesSplitTheScriptAndEmptyBlocksVanish) {
  const Script script = Parse(
      "setup\n\n# nothing yet\nkey P\nat 10\nat 10\nkey A\nscreenshot x.png\nsetup\nsetup\n"
      "key ESC\nat 20\n");
  ASSERT_EQ(script.blocks.size(), 3u);
  EXPECT_EQ(script.blocks[0].gate, GateKind::kSetup);
  EXPECT_EQ(script.blocks[0].events.size(), 1u);
  EXPECT_EQ(script.blocks[1].gate, GateKind::kFrame);
  EXPECT_EQ(script.blocks[1].frame, 10);
  EXPECT_EQ(script.blocks[1].events.size(), 2u);
  EXPECT_EQ(script.blocks[1].events[1].path, "x.png");
  EXPECT_EQ(script.blocks[2].gate, GateKind::kSetup);
  EXPECT_EQ(script.Excerpt(8), "screenshot x.png");
  EXPECT_EQ(script.Excerpt(5), "");
}

TEST(ScriptBlocks, LinesBeforeTheFirstGateWaitForTheFirstSetup) {
  const Script script = Parse("key S\nat 5\nkey A");
  ASSERT_EQ(script.blocks.size(), 2u);
  EXPECT_EQ(script.blocks[0].gate, GateKind::kSetup);
}

struct ErrorCase {
  const char* text;
  int line;
  const char* message;
};

TEST(ScriptErrors, NameTheLineAndTheFault) {
  const ErrorCase cases[] = {
      {"key S\n\nkey ENTR", 3, "unknown key 'ENTR'"},
      {"jump 3", 1, "unknown event 'jump'"},
      {"key", 1, "missing a key after 'key'"},
      {"key #", 1, "missing a key after 'key'"},
      {"key A B", 1, "unexpected 'B'"},
      {"code 256", 1, "bad code '256' (0 to 255)"},
      {"code -1", 1, "bad code '-1' (0 to 255)"},
      {"click 10", 1, "missing X and Y after 'click'"},
      {"click 10 x", 1, "bad coordinate 'x'"},
      {"click 1 2 Q", 1, "unknown button 'Q' (L, R or M)"},
      {"hold 1 2", 1, "missing X, Y and buttons after 'hold'"},
      {"hold 1 2 LX", 1, "unknown buttons 'LX' (any of L, R, M, or -)"},
      {"release now", 1, "unexpected 'now'"},
      {"at 20\nat 10", 2, "at 10 comes after at 20"},
      {"at -1", 1, "bad frame number '-1'"},
      {"screenshot", 1, "missing a file name after 'screenshot'"},
      {"type a\xC3\xA9", 1, "cannot type 'a\\xC3\\xA9'"},
      {"key \x01", 1, "unknown key '\\x01'"},
  };
  for (const ErrorCase& c : cases) {
    const ScriptError error = Fail(c.text);
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
  }
}

TEST(ScriptErrors, HugeAndBinaryLinesGiveShortMessages) {
  const ScriptError huge = Fail("key " + std::string(1 << 20, 'Z'));
  EXPECT_LT(huge.message.size(), 80u);
  std::string binary = "setup\n";
  for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
  const ScriptError bad = Fail(binary);
  EXPECT_EQ(bad.line, 2);
  EXPECT_EQ(bad.message.find('\n'), std::string::npos);
  EXPECT_LT(bad.message.size(), 200u);
}

TEST(ScriptText, CarriageReturnsAndCommentsAreBlank) {
  const Script script = Parse("key S\r\n  # all comment\r\nkey\tA # trailing\r\n");
  ASSERT_EQ(script.blocks[0].events.size(), 2u);
  EXPECT_EQ(script.blocks[0].events[1].code, 'A');
}

TEST(ScriptText, PrintableEscapesAndCuts) {
  EXPECT_EQ(Printable("ab\tc"), "ab\\x09c");
  EXPECT_EQ(Printable(std::string(50, 'x'), 4), "xxxx...");
}

}  // namespace
