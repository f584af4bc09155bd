#pragma once
// What a key code read during a run does, decided from the code alone; the frame step
// reads at most one code per frame and carries out the action this gives.

#include <cstdint>

enum class FrameKey : uint8_t {
  kNothing,
  kAddStranger,     // SPACE
  kToggleAutoMode,  // A
  kNextGeneration,  // B
  kReturnToMenu,    // ESC: the rest of the frame still runs, the loop ends after it
};

// Letters count in either case. An extended key is two codes, read in two frames: its 0
// does nothing, and its key code acts as the character of the same code would (F8's 66
// is "B").
FrameKey FrameKeyFromCode(uint8_t code);
