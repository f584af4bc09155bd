/*
 * Checks how FrameKeyFromCode turns a single key code into a FrameKey, with one parameterised test
 * for each code.
 */
#include "sim/frame_key.h"

#include <gtest/gtest.h>

#include "platform/keyboard.h"

namespace {

struct FrameKeyCase {
  uint8_t code;
  FrameKey key;
};

class FrameKeyTest : public ::testing::TestWithParam<FrameKeyCase> {};

TEST_P(FrameKeyTest, ActsOnTheCodeAlone) {
  // The cast to int makes a failure print the code as a number instead of a character.
  EXPECT_EQ(FrameKeyFromCode(GetParam().code), GetParam().key) << int{GetParam().code};
}

// No key state is kept between codes: the lead code 0 gives nothing, and the code after it is
// judged as if typed, so F8 acts like 'B'. The high bit counts too: 'a' + 128 is not 'a'.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameKeyTest,
    ::testing::Values(
        FrameKeyCase{' ', FrameKey::kAddStranger}, FrameKeyCase{'a', FrameKey::kToggleAutoMode},
        FrameKeyCase{'A', FrameKey::kToggleAutoMode}, FrameKeyCase{'b', FrameKey::kNextGeneration},
        FrameKeyCase{'B', FrameKey::kNextGeneration},
        FrameKeyCase{keycode::kEsc, FrameKey::kReturnToMenu}, FrameKeyCase{'x', FrameKey::kNothing},
        FrameKeyCase{'S', FrameKey::kNothing}, FrameKeyCase{keycode::kEnter, FrameKey::kNothing},
        // An extended key's lead code, and key codes that equal a letter.
        FrameKeyCase{0, FrameKey::kNothing}, FrameKeyCase{keycode::kF8, FrameKey::kNextGeneration},
        FrameKeyCase{keycode::kF7, FrameKey::kToggleAutoMode},
        FrameKeyCase{keycode::kLeft, FrameKey::kNothing},
        FrameKeyCase{'a' + 128, FrameKey::kNothing}));

}  // namespace
