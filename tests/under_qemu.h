#pragma once
// Tests of a build for another processor run under qemu-user. A death test's child process
// hangs there (or ends as qemu's own crash), so death tests skip themselves under it:
//   if (kUnderQemu) GTEST_SKIP() << kNoDeathTestUnderQemu;

#if defined(EVOFIELD_TESTS_UNDER_QEMU)
inline constexpr bool kUnderQemu = true;
#else
inline constexpr bool kUnderQemu = false;
#endif

inline constexpr const char* kNoDeathTestUnderQemu =
    "under qemu-user a death test's child process hangs";
