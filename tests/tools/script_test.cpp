/*
 * Checks how script text becomes blocks of events, and which line and message a bad script is
 * refused with. Text goes in whole through ParseScript or in pieces through ScriptReader; what
 * comes out is a list of blocks, each behind a setup or frame gate, whose events are fetched with
 * EventsOf. Parse and Fail wrap the two outcomes, so a test states little more than its input and
 * the expected result. The remaining tests cover the excerpts rebuilt from events and the escaping
 * of raw bytes for display.
 */
#include "harness/script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/mouse_driver.h"
#include "platform/quoted_path.h"

namespace {

// A failed parse is reported with its line and message but does not stop the test; the script is
// returned as it then stands.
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

// For kExtended, code is the second of the two codes read: 75 for LEFT, after a 0.
struct KeyCase {
  const char* line;
  KeyForm form;
  uint8_t code;
};

TEST(ScriptKeys, NamesCharactersAndCodes) {
  // Command words and key names are taken in either case, but a single letter keeps its own, so S
  // and s give different codes.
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
    ASSERT_EQ(script.EventsOf(script.blocks[0]).size(), 1u) << c.line;
    const ScriptEvent& e = script.EventsOf(script.blocks[0])[0];
    EXPECT_EQ(e.kind, EventKind::kKey) << c.line;
    EXPECT_EQ(e.form, c.form) << c.line;
    EXPECT_EQ(e.code, c.code) << c.line;
  }
}

// Six characters make six events, and all carry the line number of the one "type" line.
TEST(ScriptKeys, TypeGivesOneKeyPerCharacter) {
  const Script script = Parse("type -12.5x");
  const auto events = script.EventsOf(script.blocks[0]);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].code, '-');
  EXPECT_EQ(events[5].code, 'x');
  for (const ScriptEvent& e : events) EXPECT_EQ(e.line, 1);
}

// Without a button letter a click means L. A hold can name several buttons, or "-" for none, which
// only places the pointer.
TEST(ScriptPointer, ClickHoldRelease) {
  const Script script = Parse("click 500 270\nclick 1 2 r\nhold 600 10 LM\nhold 0 0 -\nrelease");
  const auto e = script.EventsOf(script.blocks[0]);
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
  EXPECT_EQ(script.EventsOf(script.blocks[0]).size(), 1u);
  EXPECT_EQ(script.blocks[1].gate, GateKind::kFrame);
  EXPECT_EQ(script.blocks[1].frame, 10);
  EXPECT_EQ(script.EventsOf(script.blocks[1]).size(), 2u);
  EXPECT_EQ(script.PathOf(script.EventsOf(script.blocks[1])[1]), "x.png");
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
  // "#" starts a comment even where a key is expected, so that character has to be written as
  // "code 35". Frame gates may repeat a number but not go back, and bytes outside printable ASCII
  // appear escaped in the messages.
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
  // With "key " in front the line has 1048580 bytes, more than the 1048576 a line may have; the
  // message must not repeat it.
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
  ASSERT_EQ(script.EventsOf(script.blocks[0]).size(), 2u);
  EXPECT_EQ(script.EventsOf(script.blocks[0])[1].code, 'A');
}

struct LineEndCase {
  const char* text;
  std::vector<int32_t> lines;  // of the events read
};

TEST(ScriptText, EveryLineEndAndAByteOrderMark) {
  const LineEndCase cases[] = {
      {"key S\nkey P\n", {1, 2}},
      {"key S\r\nkey P\r\n", {1, 2}},
      {"key S\rkey P\r", {1, 2}},
      {"key S\r\rkey P", {1, 3}},
      {"key S\n\r\nkey P", {1, 3}},
      {"\xEF\xBB\xBFkey S\rkey P", {1, 2}},
      {"\xEF\xBB\xBF# only a comment\r\nkey P", {2}},
  };
  for (const LineEndCase& c : cases) {
    const Script script = Parse(c.text);
    std::vector<int32_t> lines;
    for (const ScriptEvent& e : script.events) lines.push_back(e.line);
    EXPECT_EQ(lines, c.lines) << c.text;
  }
  // Only at the very start is the mark passed over; anywhere else it is not a word.
  const ScriptError late = Fail("key S\n\xEF\xBB\xBFkey P");
  EXPECT_EQ(late.line, 2);
  EXPECT_EQ(late.message, "unknown event '\\xEF\\xBB\\xBFkey'");
  // A lone CR counts in the line numbers of errors as well.
  EXPECT_EQ(Fail("key S\rkey ENTR").line, 2);
}

TEST(ScriptText, ReadInPiecesAsWhole) {
  const std::string text = "\xEF\xBB\xBFkey S\r\nat 3\rtype ab # c\r\nclick 1 2\n\rkey ESC";
  const Script whole = Parse(text);
  ScriptReader reader;
  for (const char c : text) ASSERT_TRUE(reader.Feed(std::string_view(&c, 1)));
  ASSERT_TRUE(reader.Finish());
  const Script& pieces = reader.Result();
  ASSERT_EQ(pieces.events.size(), whole.events.size());
  for (size_t i = 0; i < whole.events.size(); ++i) {
    EXPECT_EQ(pieces.events[i].line, whole.events[i].line) << i;
    EXPECT_EQ(pieces.events[i].code, whole.events[i].code) << i;
  }
  EXPECT_EQ(pieces.blocks.size(), whole.blocks.size());
}

TEST(ScriptText, ALineIsBoundedAndReadingStopsAtTheFirstBadLine) {
  ScriptReader reader;
  EXPECT_TRUE(reader.Feed("key S\n# " + std::string(3 << 20, 'c') + "\n"));  // comments: any
  // No line end has been fed yet: the bound applies while a line is still coming in, so input
  // without line ends cannot pile up. The five bytes of "type " take it over the limit.
  EXPECT_FALSE(reader.Feed("type " + std::string(ScriptReader::kMaxLineLength, '7')));
  EXPECT_EQ(reader.Error().line, 3);
  EXPECT_EQ(reader.Error().message, "line longer than 1048576 bytes");
  EXPECT_FALSE(reader.Feed("\nkey S\n"));  // nothing more is read
  EXPECT_FALSE(reader.Finish());
  EXPECT_EQ(reader.Error().line, 3);

  ScriptReader endless;
  EXPECT_FALSE(endless.Feed("y\ny\ny\n"));
  EXPECT_EQ(endless.Error().line, 1);
  EXPECT_EQ(endless.LinesRead(), 0);
}

// At 12 bytes each, ten million events take 120 MB.
TEST(ScriptText, EventsAreCompact) {
  // A script of ten million key lines must not cost more than a few hundred megabytes.
  EXPECT_LE(sizeof(ScriptEvent), 12u);
  const Script script = Parse("setup\nsetup\nat 5\nat 6\nsetup\nkey S\n");
  EXPECT_EQ(script.blocks.size(), 1u);  // gates in a row take each other's place
}

struct ExcerptCase {
  const char* line;
  const char* excerpt;
};

// An excerpt is a normal form, not the source line: key names come back in capitals, the default
// button L and comments are left out, and the separate events of a "type" line are joined again.
TEST(ScriptText, ExcerptsAreWrittenAgainFromTheEvents) {
  const ExcerptCase cases[] = {
      {"key s", "key s"},
      {"KEY enter", "key ENTER"},
      {"key F10", "key F10"},
      {"code 0", "code 0"},
      {"type 12.5", "type 12.5"},
      {"click 500 10", "click 500 10"},
      {"click 500 10 l", "click 500 10"},
      {"click 1 2 m", "click 1 2 M"},
      {"hold 600 263 LR", "hold 600 263 LR"},
      {"hold 0 0 -", "hold 0 0 -"},
      {"release  # now", "release"},
      {"screenshot a\x01.png", "screenshot a\\x01.png"},
  };
  for (const ExcerptCase& c : cases) {
    const Script script = Parse(std::string("\n") + c.line);
    EXPECT_EQ(script.Excerpt(2), c.excerpt) << c.line;
    EXPECT_EQ(script.Excerpt(1), "") << c.line;
  }
}

TEST(ScriptText, PathsKeepTheirLettersAndLoseTheirControls) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\x9F"
  // followed directly by "e" would be read as one longer escape. E0 80 80 is an overlong form and
  // so not valid UTF-8, which is why its bytes are escaped.
  const std::pair<const char*, const char*> cases[] = {
      {"plain/name.png", "plain/name.png"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e-\xE6\x97\xA5",
       "Gr\xC3\xBC\xC3\x9F"
       "e-\xE6\x97\xA5"},
      {"a\x1B[31mb\x07", "a\\x1B[31mb\\x07"},
      {"tab\there\nline\x7F", "tab\\x09here\\x0Aline\\x7F"},
      {"c1\xC2\x9B"
       "2J",
       "c1\\xC2\\x9B2J"},                // CSI as a C1 control
      {"bad\xFF\xC3", "bad\\xFF\\xC3"},  // not UTF-8, and cut short
      {"over\xE0\x80\x80", "over\\xE0\\x80\\x80"},
  };
  for (const auto& [path, shown] : cases) EXPECT_EQ(PrintablePath(path), shown) << path;
  EXPECT_EQ(PrintablePath(std::string(400, 'x')).size(), 303u);
}

TEST(ScriptText, PrintableEscapesAndCuts) {
  EXPECT_EQ(Printable("ab\tc"), "ab\\x09c");
  // The limit counts the text kept, not the dots: 4 of the 50 letters stay and "..." comes on top.
  EXPECT_EQ(Printable(std::string(50, 'x'), 4), "xxxx...");
}

}  // namespace
