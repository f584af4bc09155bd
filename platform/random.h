#pragma once
// The one random source: a 32-bit linear congruential generator, state 0 at start.
// The order of draws fixes the course of a run, so every draw is part of the behaviour.

#include <cstdint>

#include "platform/double_arithmetic.h"

// Each draw advances state := state * 134775813 + 1 (mod 2^32) first.
double RandomReal();           // state / 2^32, in [0, 1)
int32_t RandomInt(int32_t n);  // n in 1..65535: (state * n) div 2^32, in 0..n-1

uint32_t RandomState();
void SetRandomState(uint32_t state);  // for the headless runner and tests only

// The draws made since the state was last set (or since the start).
uint64_t RandomDraws();

// The state that `draws` draws lead to from `state`, in steps of doubling: as fast for
// 2^40 draws as for 40.
uint32_t RandomStateAfter(uint32_t state, uint64_t draws);
