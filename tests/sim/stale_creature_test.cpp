// A creature read after its memory went back to the arena: reported by AddressSanitizer
// in the sanitizer build, 0xDD bytes in every other build.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/heap.h"
#include "sim/creature.h"
#include "sim_fixture.h"
#include "tests/under_qemu.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

enum class Ending { kReleasedWithTheHeap, kDone };

struct StaleCase {
  const char* name;
  Ending ending;
};

class StaleCreatureTest : public SimTest, public ::testing::WithParamInterface<StaleCase> {
 protected:
  // A creature above a mark of its own, then gone as the case says.
  Creature* GoneCreature() {
    HeapPosition before;
    MarkHeap(before);
    Creature* c = Creature::InitRandom(TheWorld.NativeTemplate, TheWorld.Settings);
    c->Energy = 1234;
    if (GetParam().ending == Ending::kDone) {
      c->Done();
    } else {
      ReleaseHeap(before);
    }
    return c;
  }
};

// Reads the creature's score the way a stale pointer in the program would.
int32_t ReadEnergy(const Creature* c) {
  return *static_cast<const volatile int32_t*>(&c->Energy);
}

TEST_P(StaleCreatureTest, AReadIsReportedUnderTheSanitizer) {
  if (!kSanitized) GTEST_SKIP() << "only the sanitizer build sees inside the arena";
  if (kUnderQemu) GTEST_SKIP() << kNoDeathTestUnderQemu;
  Creature* c = GoneCreature();
  EXPECT_DEATH(ReadEnergy(c), "use-after-poison");
}

TEST_P(StaleCreatureTest, ItsBytesAreOverwritten) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer build reports the read instead";
  Creature* c = GoneCreature();
  int32_t filled;
  std::memset(&filled, 0xDD, sizeof filled);
  EXPECT_EQ(ReadEnergy(c), filled);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleCreatureTest,
                         ::testing::Values(StaleCase{"ReleasedWithTheHeap",
                                                     Ending::kReleasedWithTheHeap},
                                           StaleCase{"Done", Ending::kDone}),
                         [](const ::testing::TestParamInfo<StaleCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
