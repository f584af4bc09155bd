#pragma once
// A run repeats on every processor only while each operation on doubles rounds to a double.
// The x87 unit of 32-bit x86 keeps what it computes in 80 bits (FLT_EVAL_METHOD 2), which
// changes every run there; with SSE2 (-msse2 -mfpmath=sse, as platform/linux/i686.cmake
// sets) it computes in doubles like every other processor. Any other setting is refused.

#include <cfloat>

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error \
    "doubles must be computed as doubles (FLT_EVAL_METHOD 0): on 32-bit x86 build with -msse2 -mfpmath=sse"
#endif
