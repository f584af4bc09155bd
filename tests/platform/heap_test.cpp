/*
 * Exercises the heap through its public calls only, judging reuse and placement by comparing the
 * returned pointers and the readings of HeapTop and HeapLiveBlocks. The fixture marks the heap
 * before a test and releases to that mark afterwards, so a test may leave blocks unfreed without
 * affecting the next one.
 */
#include "platform/heap.h"

#include <gtest/gtest.h>

#include "tests/under_qemu.h"

namespace {

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { MarkHeap(mark_); }
  void TearDown() override { ReleaseHeap(mark_); }
  HeapPosition mark_;
};

TEST_F(HeapTest, MarkRecordsTheTop) {
  HeapAllocate(40);
  HeapPosition here;
  MarkHeap(here);
  EXPECT_EQ(here.top, HeapTop());
  EXPECT_GT(here.top, mark_.top);
}

TEST_F(HeapTest, FreedBlockIsReusedForTheSameSize) {
  void* a = HeapAllocate(40);
  void* b = HeapAllocate(40);
  const size_t top = HeapTop();
  HeapFree(a, 40);
  EXPECT_NE(HeapAllocate(200), a);  // another size does not take it
  // The 200-byte block has raised the top, so the reading is taken again here; reusing a must then
  // leave this newer value alone.
  const size_t top_after_other = HeapTop();
  EXPECT_EQ(HeapAllocate(40), a);
  EXPECT_EQ(HeapTop(), top_after_other);
  EXPECT_GT(top_after_other, top);
  EXPECT_NE(a, b);
}

TEST_F(HeapTest, BlocksDoNotOverlap) {
  auto* a = static_cast<unsigned char*>(HeapAllocate(24));
  auto* b = static_cast<unsigned char*>(HeapAllocate(24));
  // The difference is signed, so this also fails if b lies below a.
  EXPECT_GE(b - a, 24);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u);
}

TEST_F(HeapTest, LiveCountFollowsAllocationsAndFrees) {
  const size_t before = HeapLiveBlocks();
  void* a = HeapAllocate(16);
  HeapAllocate(64);
  void* c = HeapAllocate(3000);  // too big for reuse, still counted
  // The 64-byte block is not freed in this test, so two frees bring the count from before + 3 to
  // before + 1.
  EXPECT_EQ(HeapLiveBlocks(), before + 3);
  HeapFree(a, 16);
  HeapFree(c, 3000);
  EXPECT_EQ(HeapLiveBlocks(), before + 1);
}

TEST_F(HeapTest, ReleaseFreesEverythingAfterTheMarkAndTheSpaceIsReused) {
  void* first = HeapAllocate(48);
  HeapAllocate(1000);
  void* freed = HeapAllocate(48);
  HeapFree(freed, 48);
  ReleaseHeap(mark_);
  EXPECT_EQ(HeapTop(), mark_.top);
  EXPECT_EQ(HeapLiveBlocks(), 0u);
  // The block freed before the release is not handed out again from above the new top.
  EXPECT_EQ(HeapAllocate(48), first);
  // The exact rise relies on 48 bytes needing no padding for alignment.
  EXPECT_EQ(HeapTop(), mark_.top + 48);
}

TEST_F(HeapTest, HeapNewConstructsAndHeapDeleteDestroys) {
  struct Counted {
    explicit Counted(int* alive) : alive(alive) { ++*alive; }
    ~Counted() { --*alive; }
    int* alive;
  };
  // The counter lives outside the object, so it can still be read once HeapDelete has destroyed c.
  int alive = 0;
  Counted* c = HeapNew<Counted>(&alive);
  EXPECT_EQ(alive, 1);
  HeapDelete(c);
  EXPECT_EQ(alive, 0);
}

using HeapDeathTest = HeapTest;

TEST_F(HeapDeathTest, ReleaseToAMarkAboveTheTopAborts) {
  if (kUnderQemu) GTEST_SKIP() << kNoDeathTestUnderQemu;
  const HeapPosition above{HeapTop() + 16};
  // The statement runs in a child process, so the abort leaves this process's heap intact for
  // TearDown.
  EXPECT_DEATH(ReleaseHeap(above), "release to a mark above the top");
}

}  // namespace
