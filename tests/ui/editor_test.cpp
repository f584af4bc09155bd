/*
 * Drives the value editor one key at a time and checks the text, the cursor and the reported
 * effect. StartEdit turns a value text into a state whose text holds the cursor as an underscore;
 * EditKey changes that state in place and returns what the key did. The table covers moves,
 * deletions, typing and the length limit, and the two tests after it look at Enter, which commits
 * a number and otherwise leaves the editor open.
 */
#include "ui/editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keyboard.h"

namespace {

// A key as EditKey takes it: an ordinary key has its code and 0 in extended, an extended key has
// code 0 and its number in extended.
struct Stroke {
  uint8_t code;
  uint8_t extended;
};
constexpr Stroke kLeft{0, keycode::kLeft}, kRight{0, keycode::kRight}, kDel{0, keycode::kDelete},
    kBack{keycode::kBackspace, 0}, kHome{0, keycode::kHome};
constexpr Stroke Ch(char c) {
  return {static_cast<uint8_t>(c), 0};
}

struct EditCase {
  const char* name;
  const char* start;  // the value text
  std::vector<Stroke> keys;
  const char* text;  // T afterwards
  // Counts from 1 and names the place of the underscore: in "2_0" it is 2, in "20_" it is 3.
  int32_t cursor;    // P afterwards
  EditEffect last;   // what the last key did
};

class EditKeyTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditKeyTest, EditsTextAndCursor) {
  const EditCase& c = GetParam();
  EditState state = StartEdit(c.start);
  EditResult result;
  // The state carries over from key to key, while result keeps just the last reply.
  for (const Stroke& s : c.keys) result = EditKey(state, s.code, s.extended);
  EXPECT_EQ(state.text, c.text);
  EXPECT_EQ(state.cursor, c.cursor);
  EXPECT_EQ(result.effect, c.last);
}

// The length limit leaves the underscore out: nine characters are taken and a tenth is refused.
// "-100000.000" has eleven, so it takes no typing until three backspaces leave "-100000." with
// eight, and the 7 makes nine. Typing at "2_0" goes in before the underscore, giving "2._0" and
// then "2.5_0" with the cursor at 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditKeyTest,
    ::testing::Values(
        EditCase{"LeftMovesTheCursor", "20", {kLeft}, "2_0", 2, EditEffect::kText},
        EditCase{"LeftAtTheFirstPlaceDoesNothing",
                 "20",
                 {kLeft, kLeft, kLeft},
                 "_20",
                 1,
                 EditEffect::kNone},
        EditCase{"RightAtTheEndDoesNothing", "20", {kRight}, "20_", 3, EditEffect::kNone},
        EditCase{"RightMovesBack", "20", {kLeft, kLeft, kRight}, "2_0", 2, EditEffect::kText},
        EditCase{"DeleteAtTheEndDoesNothing", "20", {kDel}, "20_", 3, EditEffect::kNone},
        EditCase{"DeleteRemovesAfterTheCursor",
                 "20",
                 {kLeft, kLeft, kDel},
                 "_0",
                 1,
                 EditEffect::kTextAndBox},
        EditCase{"BackspaceRemovesBeforeTheCursor",
                 "20",
                 {kLeft, kBack},
                 "_0",
                 1,
                 EditEffect::kTextAndBox},
        EditCase{"BackspaceAtTheFirstPlaceDoesNothing",
                 "20",
                 {kLeft, kLeft, kBack},
                 "_20",
                 1,
                 EditEffect::kNone},
        EditCase{"TypingInsertsAtTheCursor",
                 "20",
                 {kLeft, Ch('.'), Ch('5')},
                 "2.5_0",
                 4,
                 EditEffect::kTextAndBox},
        EditCase{"OnlyDigitsPointAndMinusAreTyped",
                 "1",
                 {Ch('a'), Ch('+'), Ch(' '), Ch('_')},
                 "1_",
                 2,
                 EditEffect::kNone},
        EditCase{"OtherExtendedKeysDoNothing", "1", {kHome}, "1_", 2, EditEffect::kNone},
        EditCase{"NineCharactersThenNoMore",
                 "",
                 {Ch('1'), Ch('2'), Ch('3'), Ch('4'), Ch('5'), Ch('6'), Ch('7'), Ch('8'), Ch('9'),
                  Ch('0')},
                 "123456789_",
                 10,
                 EditEffect::kNone},
        EditCase{"ALongValueAcceptsNothing",
                 "-100000.000",
                 {Ch('1')},
                 "-100000.000_",
                 12,
                 EditEffect::kNone},
        EditCase{"ALongValueAcceptsAgainWhenShortEnough",
                 "-100000.000",
                 {kBack, kBack, kBack, Ch('7')},
                 "-100000.7_",
                 10,
                 EditEffect::kTextAndBox},
        EditCase{"EscCancels",
                 "20",
                 {Ch('5'), Stroke{keycode::kEsc, 0}},
                 "205_",
                 4,
                 EditEffect::kCancel},
        EditCase{"EnterOnNoNumberGoesOn",
                 "",
                 {Ch('-'), Stroke{keycode::kEnter, 0}},
                 "-_",
                 2,
                 EditEffect::kNone}),
    [](const ::testing::TestParamInfo<EditCase>& param_info) {
      // GoogleTest needs names that are unique in the suite and made of letters, digits or
      // underscores, so a new case must keep to that.
      return std::string(param_info.param.name);
    });

// The underscore must not reach the conversion, yet must be in the text again afterwards, because
// the state stays readable after a commit.
TEST(EditKey, EnterConvertsTheTextWithoutItsCursor) {
  EditState state = StartEdit("3.7");
  EditKey(state, 0, keycode::kLeft);  // "3._7": the cursor inside the number
  const EditResult result = EditKey(state, keycode::kEnter, 0);
  EXPECT_EQ(result.effect, EditEffect::kCommit);
  EXPECT_EQ(result.value, 3.7);
  EXPECT_EQ(state.text, "3._7");  // the cursor is back where it was
}

// Text with nothing but the cursor is no number, so Enter gives kNone and not a commit of 0.
TEST(EditKey, EnterOnEmptyTextKeepsEditing) {
  EditState state = StartEdit("");
  EXPECT_EQ(EditKey(state, keycode::kEnter, 0).effect, EditEffect::kNone);
  EXPECT_EQ(state.text, "_");
  EXPECT_EQ(state.cursor, 1);
}

}  // namespace
