/*
 * Feeds keystrokes into the one buffer behind Keys() and reads them back code by code with
 * ReadKeyCode. The buffer is shared by the tests, so the fixture empties it on both sides of each
 * one. Room is counted in keystrokes, while CodesWaiting counts codes: an extended key takes one
 * place but yields two codes.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { Keys().Clear(); }
  void TearDown() override { Keys().Clear(); }
};

TEST_F(KeyboardTest, BufferHoldsFifteenKeystrokesAndDropsTheRest) {
  for (int i = 0; i < KeyBuffer::kCapacity; ++i)
    ASSERT_TRUE(Keys().PushChar(static_cast<uint8_t>('a' + i)));
  EXPECT_FALSE(Keys().PushChar('z'));
  EXPECT_FALSE(Keys().PushExtended(keycode::kLeft));
  // The two refused pushes must leave the stored strokes untouched and in order.
  for (int i = 0; i < KeyBuffer::kCapacity; ++i) ASSERT_EQ(ReadKeyCode(), 'a' + i);
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(KeyboardTest, ExtendedKeysCountAsOneKeystrokeEach) {
  for (int i = 0; i < KeyBuffer::kCapacity; ++i) ASSERT_TRUE(Keys().PushExtended(keycode::kDelete));
  EXPECT_FALSE(Keys().PushChar('x'));
  EXPECT_EQ(Keys().CodesWaiting(), 2 * KeyBuffer::kCapacity);
}

TEST_F(KeyboardTest, ExtendedKeyReadsAsZeroThenItsCode) {
  Keys().PushChar('q');
  Keys().PushExtended(keycode::kRight);
  Keys().PushChar(keycode::kEnter);
  EXPECT_EQ(ReadKeyCode(), 'q');
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_TRUE(KeyAvailable());  // the second code is still waiting
  // One code is left of kRight and one belongs to kEnter, which makes 2.
  EXPECT_EQ(Keys().CodesWaiting(), 2);
  EXPECT_EQ(ReadKeyCode(), keycode::kRight);
  EXPECT_EQ(ReadKeyCode(), keycode::kEnter);
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(KeyboardTest, PendingSecondCodeSurvivesAFullBuffer) {
  Keys().PushExtended(keycode::kLeft);
  // Counts from 1 because kLeft already holds one place, so the loop exactly fills the buffer.
  for (int i = 1; i < KeyBuffer::kCapacity; ++i) Keys().PushChar('x');
  ASSERT_EQ(ReadKeyCode(), 0);
  EXPECT_TRUE(Keys().PushChar('y'));  // the stroke left the buffer, freeing a place
  // The pending code comes before the strokes still queued.
  EXPECT_EQ(ReadKeyCode(), keycode::kLeft);
}

TEST_F(KeyboardTest, ClearDropsThePendingSecondCodeToo) {
  Keys().PushExtended(keycode::kLeft);
  // Takes only the leading zero, so the second code is pending when Clear runs.
  ReadKeyCode();
  Keys().Clear();
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(Keys().CodesWaiting(), 0);
}

TEST_F(KeyboardTest, SingleCodeZeroStartsNoExtendedKey) {
  Keys().PushCode(0);
  Keys().PushChar('n');
  EXPECT_EQ(Keys().CodesWaiting(), 2);
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_EQ(ReadKeyCode(), 'n');
  EXPECT_FALSE(KeyAvailable());
}

TEST(UpperCase, OnlyLowerCaseLettersChange) {
  // The backquote and the brace sit just outside 'a' to 'z'; a range one too wide would turn them
  // into '@' and '['.
  const uint8_t cases[][2] = {{'a', 'A'}, {'m', 'M'}, {'z', 'Z'},   {'A', 'A'},  {'Z', 'Z'},
                              {'`', '`'}, {'{', '{'}, {'@', '@'},   {'[', '['},  {'0', '0'},
                              {0, 0},     {27, 27},   {0xE1, 0xE1}, {0xFF, 0xFF}};
  // The braces convert to int so that a failure prints a number and not a raw character.
  for (const auto& c : cases) EXPECT_EQ(UpperCase(c[0]), c[1]) << int{c[0]};
}

}  // namespace
