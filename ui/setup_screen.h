#pragma once
// The setup screen: the eight parameters, their editor, START EVOLUTION and EXIT PROGRAM.

#include <cstdint>

#include "sim/world.h"

// Draws on page 0 and returns once the user has chosen. Then either
// world.QuitRequested is set, or a new population exists, world.ReturnToMenu is false,
// `page` (the frame loop's drawing page) is 0 and page 0 is shown and drawn on.
void SetupScreen(World& world, int32_t& page);
