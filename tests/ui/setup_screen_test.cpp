/*
 * Plays scripted keys and clicks to the setup screen and checks what it draws, what it stores in
 * TheWorld.Settings and how it ends. Tests queue their input, call RunSetup and then read the
 * framebuffer, where yellow in a value area means an open editor and white a value at rest.
 * RunSetup gives false when the script runs out with the screen still waiting, and true when a
 * choice ended the screen; QuitRequested then tells exit from start. Input from several Play calls
 * runs in order, and Check puts assertions between keys.
 */
#include "ui/setup_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/palette.h"
#include "sim/creature.h"
#include "sim/population.h"
#include "ui/setting_rows.h"
#include "ui/setup_screen_layout.h"
#include "ui_fixture.h"

namespace {

using colour::kBlack, colour::kLightGreen, colour::kLightRed, colour::kWhite, colour::kYellow;

// The value area of row i: its text cells and its box, wide enough for any value.
int CountInValueArea(int32_t row, int colour) {
  // Row 1 covers the heights 10 to 24, and the area runs to the screen's right edge, so a count of
  // 0 shows that no pixel of that colour is left beside the label.
  return CountColour(colour, 536, 28 * row - 18, 639, 28 * row - 4);
}

// The position comes from the layout code itself, so this checks the text and its colour at that
// place; the box helper below brings fixed numbers of its own.
bool ShowsValue(int32_t row, const std::string& text, int colour) {
  const ValuePosition at = ValueTextPosition(row);
  return ShowsText(at.x, at.y, text, colour);
}

// The box's two defining corners are lit, the pixels just outside them are not.
void ExpectValueBox(int32_t row, int32_t length, int colour) {
  // length counts characters, the edit cursor included. For row 1 and "20" the corners are (536,
  // 10) and (560, 24), and one more character moves the right side by 8.
  const BoxCorners box = ValueBox(row, length);
  EXPECT_EQ(box.x1, 536);
  EXPECT_EQ(box.y1, 28 * row - 18);
  EXPECT_EQ(box.x2, 544 + 8 * length);
  EXPECT_EQ(box.y2, 28 * row - 4);
  const Framebuffer& fb = Screen();
  EXPECT_EQ(fb.Pixel(0, box.x1, box.y1), colour) << "row " << row;
  EXPECT_EQ(fb.Pixel(0, box.x2, box.y2), colour) << "row " << row;
  EXPECT_EQ(fb.Pixel(0, box.x1, box.y2), colour) << "row " << row;
  EXPECT_EQ(fb.Pixel(0, box.x2, box.y1), colour) << "row " << row;
  EXPECT_EQ(fb.Pixel(0, box.x1 - 1, box.y1), kBlack) << "row " << row;
  EXPECT_EQ(fb.Pixel(0, box.x2 + 1, box.y2), kBlack) << "row " << row;
  EXPECT_EQ(fb.Pixel(0, box.x1, box.y1 - 1), kBlack) << "row " << row;
  EXPECT_EQ(fb.Pixel(0, box.x2, box.y2 + 1), kBlack) << "row " << row;
}

// The hot key, enough backspaces to empty any value text, then the text, then Enter.
std::vector<std::string> Enter(char hot_key, const std::string& text) {
  // Twelve backspaces are more than the eleven characters of "-100000.000"; the surplus ones find
  // the cursor at the first place and do nothing.
  std::vector<std::string> lines{std::string("key ") + hot_key};
  for (int i = 0; i < 12; ++i) lines.emplace_back("key BACKSPACE");
  // An empty text leaves the type line out, so that Enter meets an editor holding nothing but its
  // cursor.
  if (!text.empty()) lines.push_back("type " + text);
  lines.emplace_back("key ENTER");
  return lines;
}

using SetupScreenTest = UiTest;

// No input is played, so the values are the defaults. Rows count from 1 and lie 28 pixels apart:
// row 3 has its label at y 56 and its mark at 57. The mark stands under one character of the
// label, at 8 pixels a character, so x 508 is the second one and 556 the eighth.
TEST_F(SetupScreenTest, DrawsTheRowsWithTheirMarksLabelsAndValues) {
  EXPECT_FALSE(RunSetup());
  const char* values[kRowCount] = {"20", "2", "-5", "0", "0.100", "10.000", "10.000", "0.300"};
  const int mark_x[kRowCount] = {500, 500, 500, 508, 508, 556, 548, 500};
  for (int32_t i = 1; i <= kRowCount; ++i) {
    const ValuePosition label = LabelPosition(i);
    const ValuePosition mark = MarkPosition(i);
    EXPECT_EQ(label.x, 500);
    EXPECT_EQ(label.y, 28 * (i - 1));
    EXPECT_EQ(mark.x, mark_x[i - 1]);
    EXPECT_EQ(mark.y, 28 * (i - 1) + 1);
    const std::string text = Row(i).setting.label;
    // The label and the mark one pixel below its top overlap, so both go in the reference.
    EXPECT_TRUE(ShowsDrawing(500, label.y, 500 + 8 * static_cast<int>(text.size()) - 1, label.y + 8,
                             [&](Framebuffer& fb) {
                               fb.SetColour(kWhite);
                               fb.DrawText(label.x, label.y, text);
                               fb.DrawText(mark.x, mark.y, "_");
                             }))
        << text;
    // A box is sized to its own text: "-5" gives length 2 and "10.000" gives length 6.
    EXPECT_TRUE(ShowsValue(i, values[i - 1], kWhite)) << "row " << i;
    ExpectValueBox(i, static_cast<int32_t>(std::string(values[i - 1]).size()), kWhite);
  }
}

// The heights of the two boxes, 256 to 270 and 286 to 300, are also the ranges in which the click
// cases below expect start and exit, so moving a box means changing both places.
TEST_F(SetupScreenTest, DrawsTheTwoChoicesAndTheDivider) {
  EXPECT_FALSE(RunSetup());
  EXPECT_TRUE(ShowsDrawing(496, 256, 624, 270, [](Framebuffer& fb) {
    fb.SetColour(kLightGreen);
    fb.DrawText(500, 260, "START EVOLUTION");
    fb.DrawText(500, 261, "_");
    fb.DrawRectangle(496, 256, 624, 270);
  }));
  EXPECT_TRUE(ShowsDrawing(486, 286, 638, 300, [](Framebuffer& fb) {
    fb.SetColour(kLightRed);
    fb.DrawText(490, 290, "ESC = EXIT PROGRAM");
    fb.DrawRectangle(486, 286, 638, 300);
  }));
  EXPECT_EQ(kDividerX, 476);
  // Column 476 is white over the full 350 rows, which leaves columns 0 to 475 for the field.
  EXPECT_EQ(CountColour(kWhite, 476, 0, 476, 349), 350);
  EXPECT_EQ(CountColour(kBlack, 0, 0, 475, 349), 476 * 350);  // the field stays black
  EXPECT_TRUE(TheMouseDriver().CursorVisible());              // shown while choosing
}

struct EntryCase {
  char hot_key;
  const char* typed;
  int32_t row;
  // Compared as a double for whole-number settings too, since ValueIn is read into one.
  double stored;
  const char* shown;
};

class SetupEntryTest : public UiTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(SetupEntryTest, StoresTheClampedValueAndShowsIt) {
  const EntryCase& c = GetParam();
  Play(Enter(c.hot_key, c.typed));
  EXPECT_FALSE(RunSetup());
  // Keys left over would mean that the screen ended before the entry was done, and the checks
  // below would then look at the wrong state.
  ASSERT_TRUE(Finished());
  const double stored = Row(c.row).setting.ValueIn(TheWorld.Settings);
  EXPECT_EQ(stored, c.stored);
  EXPECT_TRUE(ShowsValue(c.row, c.shown, kWhite));
  ExpectValueBox(c.row, static_cast<int32_t>(std::string(c.shown).size()), kWhite);
  EXPECT_EQ(CountInValueArea(c.row, kYellow), 0);  // the edit text is gone
  EXPECT_TRUE(TheMouseDriver().CursorVisible());
}

// The population drops its fraction, 3.7 giving 3, and is held to its limits: 100 becomes 35 and
// -4 becomes 2. Reals keep their fraction even where the row shows none: -5.6 is stored as it is
// and shown as "-6", 0.4 is shown as "0". A lone point counts as the number 0, unlike the empty
// text and the lone minus further down.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupEntryTest,
    ::testing::Values(EntryCase{'P', "3.7", 1, 3, "3"}, EntryCase{'P', "100", 1, 35, "35"},
                      EntryCase{'P', "-4", 1, 2, "2"}, EntryCase{'N', "0", 2, 1, "1"},
                      EntryCase{'N', "10.9", 2, 10, "10"}, EntryCase{'M', ".", 8, 0, "0.000"},
                      EntryCase{'E', "-5.6", 3, -5.6, "-6"}, EntryCase{'A', "0.4", 4, 0.4, "0"},
                      EntryCase{'U', "2", 5, 1, "1.000"}, EntryCase{'R', "-.5", 6, -0.5, "-0.500"},
                      EntryCase{'F', "1234567", 7, 100000, "100000.000"}));

// The 5 goes in at the end of the default "0.300"; with the cursor that makes seven characters, so
// the box reaches x 600.
TEST_F(SetupScreenTest, TheEditorShowsTheTextWithItsCursorInYellow) {
  Play({"key m", "key 5"});
  EXPECT_FALSE(RunSetup());  // waits for the next key of the editor
  EXPECT_TRUE(ShowsValue(8, "0.3005_", kYellow));
  ExpectValueBox(8, 7, kYellow);
  EXPECT_FALSE(TheMouseDriver().CursorVisible());  // hidden while editing
}

// "20_" and "2_0" are both three characters long, so the box keeps its size while the text inside
// it has to be drawn anew.
TEST_F(SetupScreenTest, ACursorMoveRedrawsTheTextAndKeepsTheBox) {
  Play({"key P", "key LEFT"});
  EXPECT_FALSE(RunSetup());
  EXPECT_TRUE(ShowsValue(1, "2_0", kYellow));
  ExpectValueBox(1, 3, kYellow);
}

// Two moves turn "20_" into "_20" and DELETE takes the 2, so the length goes from 3 to 2 and the
// right side of the box from 568 to 560.
TEST_F(SetupScreenTest, DeletingShrinksTheBox) {
  Play({"key P", "key LEFT", "key LEFT", "key DELETE"});
  EXPECT_FALSE(RunSetup());
  EXPECT_TRUE(ShowsValue(1, "_0", kYellow));
  ExpectValueBox(1, 2, kYellow);
  EXPECT_EQ(Screen().Pixel(0, 544 + 8 * 3, 28 - 4), kBlack);  // the old box's corner is erased
}

struct NoNumberCase {
  const char* typed;
  int32_t stored_after_seven;  // the same editor then takes "7" and Enter
};

class SetupNoNumberTest : public UiTest, public ::testing::WithParamInterface<NoNumberCase> {};

// Enter meets a text that is no number. The check in mid-script finds the setting still at 20 and
// the yellow text still open, and the 7 that follows goes into the same editor, not to the choice
// loop.
TEST_P(SetupNoNumberTest, EnterKeepsTheEditorOpen) {
  const NoNumberCase& c = GetParam();
  Play(Enter('P', c.typed));
  // The check runs during RunSetup and not here, so what the lambda captures by reference must
  // live until then.
  Check([&] {
    EXPECT_EQ(TheWorld.Settings.PopulationSize, 20);
    EXPECT_TRUE(ShowsValue(1, std::string(c.typed) + "_", kYellow));
  });
  Play({"key 7", "key ENTER"});
  EXPECT_FALSE(RunSetup());
  EXPECT_TRUE(Finished());
  EXPECT_EQ(TheWorld.Settings.PopulationSize, c.stored_after_seven);
  EXPECT_TRUE(ShowsValue(1, std::to_string(c.stored_after_seven), kWhite));
}

// After "-" the 7 makes "-7", which the lower limit turns into 2.
INSTANTIATE_TEST_SUITE_P(Cases, SetupNoNumberTest,
                         ::testing::Values(NoNumberCase{"", 7}, NoNumberCase{"-", 2}));

// The editor holds "205" when ESC comes, so a setting of 20 shows that the text was dropped and
// not stored.
TEST_F(SetupScreenTest, EscInTheEditorKeepsTheSettingAndRedrawsItInWhite) {
  Play({"key P", "key 5", "key ESC"});
  EXPECT_FALSE(RunSetup());
  EXPECT_FALSE(TheWorld.QuitRequested);  // that ESC belonged to the editor
  EXPECT_EQ(TheWorld.Settings.PopulationSize, 20);
  EXPECT_TRUE(ShowsValue(1, "20", kWhite));
  ExpectValueBox(1, 2, kWhite);
  EXPECT_EQ(CountInValueArea(1, kYellow), 0);
  EXPECT_TRUE(TheMouseDriver().CursorVisible());
}

// Digits, point and minus are characters the editor takes in a shorter text, so it is the length
// of "-100000.000", eleven characters, that shuts them out. Enter then converts the text as it was
// and stores the same value again.
TEST_F(SetupScreenTest, ALongValueAcceptsNoTypedCharacter) {
  TheWorld.Settings.MaxEnergyDose = -100000;
  Play({"key R", "key 1", "key .", "key -"});
  Check([] { EXPECT_TRUE(ShowsValue(6, "-100000.000_", kYellow)); });
  Play({"key ENTER"});
  EXPECT_FALSE(RunSetup());
  EXPECT_TRUE(Finished());
  EXPECT_EQ(TheWorld.Settings.MaxEnergyDose, -100000);
}

TEST_F(SetupScreenTest, TypingStopsAtNineCharacters) {
  Play(Enter('E', "12345678901"));
  EXPECT_FALSE(RunSetup());
  EXPECT_EQ(TheWorld.Settings.EnergyFactor, 100000);  // 123456789, clamped
}

struct KeyChoiceCase {
  const char* name;
  std::vector<std::string> script;
  int32_t edited_row;  // 0: no editor opened
  bool returned;
  bool quit;
};

class SetupKeyChoiceTest : public UiTest, public ::testing::WithParamInterface<KeyChoiceCase> {};

// Yellow in a value area stands for an open editor in that row. Rows start at 1, so an edited_row
// of 0 demands that none of them has any.
TEST_P(SetupKeyChoiceTest, ChoosesByKey) {
  const KeyChoiceCase& c = GetParam();
  Play(c.script);
  EXPECT_EQ(RunSetup(), c.returned);
  EXPECT_TRUE(Finished());
  EXPECT_EQ(TheWorld.QuitRequested, c.quit);
  for (int32_t i = 1; i <= kRowCount; ++i) {
    EXPECT_EQ(CountInValueArea(i, kYellow) > 0, i == c.edited_row) << "row " << i;
  }
}

// On a PC keyboard the extended codes of Delete and Right are 83 and 77, the character codes of S
// and M, so these keys choose as the letters do. Left is 75, the code of K, which is no hot key.
// Start and Esc both end the screen, and quit alone tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupKeyChoiceTest,
    ::testing::Values(KeyChoiceCase{"UpperHotKey", {"key F"}, 7, false, false},
                      KeyChoiceCase{"LowerHotKey", {"key m"}, 8, false, false},
                      KeyChoiceCase{"LowerSafety", {"key a"}, 4, false, false},
                      KeyChoiceCase{"LowerStart", {"key s"}, 0, true, false},
                      KeyChoiceCase{"Esc", {"key ESC"}, 0, true, true},
                      KeyChoiceCase{"DeleteActsAsS", {"key DELETE"}, 0, true, false},
                      KeyChoiceCase{"RightActsAsM", {"key RIGHT"}, 8, false, false},
                      KeyChoiceCase{"LeftDoesNothing", {"key LEFT"}, 0, false, false},
                      KeyChoiceCase{
                          "OtherKeysDoNothing", {"key x", "key ENTER", "key 5"}, 0, false, false}),
    [](const ::testing::TestParamInfo<KeyChoiceCase>& param_info) {
      return std::string(param_info.param.name);
    });

struct ClickCase {
  int16_t y;
  char button;
  int32_t edited_row;
  bool returned;
  bool quit;
};

class SetupClickTest : public UiTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(SetupClickTest, ChoosesByHeightAlone) {
  const ClickCase& c = GetParam();
  Play({ClickAt(c.y, c.button)});
  EXPECT_EQ(RunSetup(), c.returned) << "y " << c.y;
  EXPECT_EQ(TheWorld.QuitRequested, c.quit) << "y " << c.y;
  for (int32_t i = 1; i <= kRowCount; ++i) {
    EXPECT_EQ(CountInValueArea(i, kYellow) > 0, i == c.edited_row) << "y " << c.y;
  }
}

// Rows take 28 heights each: 27 is still row 1, 28 is row 2 and 223 is the last of row 8. Start
// takes 256 to 270 and exit 286 to 300, both ends included, and the heights between and below them
// choose nothing. A new row or a moved box shifts these edges, so the cases sit right on them.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupClickTest,
    ::testing::Values(ClickCase{0, 'L', 1, false, false}, ClickCase{27, 'L', 1, false, false},
                      ClickCase{28, 'L', 2, false, false}, ClickCase{223, 'R', 8, false, false},
                      ClickCase{224, 'L', 0, false, false}, ClickCase{230, 'L', 0, false, false},
                      ClickCase{255, 'L', 0, false, false}, ClickCase{256, 'L', 0, true, false},
                      ClickCase{263, 'M', 0, true, false}, ClickCase{270, 'L', 0, true, false},
                      ClickCase{271, 'L', 0, false, false}, ClickCase{285, 'L', 0, false, false},
                      ClickCase{286, 'L', 0, true, true}, ClickCase{300, 'R', 0, true, true},
                      ClickCase{301, 'L', 0, false, false}, ClickCase{350, 'L', 0, false, false}));

TEST_F(SetupScreenTest, AHeldButtonOpensTheEditorAgain) {
  // Held over row 1: the first editor stores 35 ("203"). Back in the choice loop the held
  // button picks row 1 again, and the key test of that pass takes the first BACKSPACE,
  // which chooses nothing; so the reopened editor makes "34" of "35". It opens once more
  // after that Enter, and ESC closes it.
  Play({HoldAt(10), "key 3", "key ENTER"});
  Play({"key BACKSPACE", "key BACKSPACE", "key 4", "key ENTER"});
  // The release has to come before ESC: with the button still down over row 1, the choice loop
  // would open the editor again after ESC had closed it.
  Play({"release", "key ESC"});
  EXPECT_FALSE(RunSetup());
  EXPECT_TRUE(Finished());
  EXPECT_EQ(TheWorld.Settings.PopulationSize, 34);
  EXPECT_TRUE(ShowsValue(1, "34", kWhite));
}

TEST_F(SetupScreenTest, ExitReleasesTheHeapAndAsksToQuit) {
  HeapAllocate(256);  // an old population above the mark
  // Unless something lies above the mark, the comparison of the two tops at the end would hold
  // even if nothing had been released.
  ASSERT_GT(HeapTop(), TheWorld.HeapMark.top);
  Play({"key ESC"});
  EXPECT_TRUE(RunSetup());
  EXPECT_TRUE(TheWorld.QuitRequested);
  EXPECT_EQ(HeapTop(), TheWorld.HeapMark.top);
  EXPECT_TRUE(TheWorld.ReturnToMenu);  // untouched on the way out
  EXPECT_FALSE(TheMouseDriver().CursorVisible());
}

TEST_F(SetupScreenTest, StartCreatesThePopulationWithTheEditedSettings) {
  HeapAllocate(256);
  // Drawing starts on page 1, so the page checks after the run show a real change back to page 0.
  Screen().SetDrawPage(1);
  Play(Enter('P', "7"));
  Play({"key S"});
  EXPECT_TRUE(RunSetup());
  EXPECT_FALSE(TheWorld.QuitRequested);
  EXPECT_FALSE(TheWorld.ReturnToMenu);
  EXPECT_EQ(page_, 0);
  EXPECT_EQ(Screen().ShownPage(), 0);
  EXPECT_EQ(Screen().DrawPage(), 0);
  EXPECT_FALSE(TheMouseDriver().CursorVisible());
  EXPECT_EQ(TheWorld.Settings.PopulationSize, 7);
  // ASSERT and not EXPECT, because the loop below dereferences the array and then its slots; going
  // on after a null would crash the test program.
  ASSERT_NE(TheWorld.Creatures, nullptr);
  // Slots count from 1, so seven creatures fill slots 1 to 7.
  for (int32_t i = 1; i <= 7; ++i) {
    ASSERT_NE((*TheWorld.Creatures)[i], nullptr) << "slot " << i;
    EXPECT_EQ((*TheWorld.Creatures)[i]->Kind, kNative) << "slot " << i;
  }
}

// AddStranger counts its creature in PopulationSize, so two of them raise the default 20 to 22.
// The next visit shows that number as the setting, and starting from there makes 22 natives: the
// size is carried over, the strangers are not.
TEST_F(SetupScreenTest, ReturningShowsTheCreaturesAliveStrangersIncluded) {
  Play({"key S"});
  ASSERT_TRUE(RunSetup());
  ASSERT_NE(TheWorld.Creatures, nullptr);
  AddStranger(TheWorld);
  AddStranger(TheWorld);
  ASSERT_EQ(TheWorld.Settings.PopulationSize, 22);

  // A second visit in the same world; the creatures of the first are still there when the screen
  // opens.
  Play({"key S"});
  ASSERT_TRUE(RunSetup());
  EXPECT_TRUE(ShowsValue(1, "22", kWhite));
  EXPECT_EQ(TheWorld.Settings.PopulationSize, 22);
  for (int32_t i = 1; i <= 22; ++i) EXPECT_EQ((*TheWorld.Creatures)[i]->Kind, kNative);
}

}  // namespace
