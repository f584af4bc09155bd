#include "platform/heap.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kArenaBytes = size_t{1} << 20;
constexpr size_t kGrain = 16;
constexpr size_t kReusedClasses = 64;  // blocks up to 1 KiB are reused after HeapFree

alignas(std::max_align_t) std::array<unsigned char, kArenaBytes> arena;
size_t top = 0;
size_t high_water = 0;
size_t live_blocks = 0;
std::array<std::vector<size_t>, kReusedClasses + 1> free_lists;

#ifndef NDEBUG
constexpr bool kPoison = true;
#else
constexpr bool kPoison = false;
#endif

size_t Rounded(size_t bytes) {
  return bytes == 0 ? kGrain : (bytes + kGrain - 1) / kGrain * kGrain;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "heap: %s\n", what);
  std::abort();
}

}  // namespace

void MarkHeap(HeapPosition& mark) {
  mark.top = top;
}

void ReleaseHeap(const HeapPosition& mark) {
  if (mark.top > top) Fail("release to a mark above the top");
  if (kPoison) std::memset(arena.data() + mark.top, 0xDD, top - mark.top);
  for (auto& list : free_lists) {
    std::erase_if(list, [&](size_t offset) { return offset >= mark.top; });
  }
  top = mark.top;
  // Only the population lives above the mark; below it nothing is ever freed singly.
  live_blocks = 0;
}

void* HeapAllocate(size_t bytes) {
  const size_t size = Rounded(bytes);
  const size_t cls = size / kGrain;
  if (cls <= kReusedClasses && !free_lists[cls].empty()) {
    const size_t offset = free_lists[cls].back();
    free_lists[cls].pop_back();
    ++live_blocks;
    return arena.data() + offset;
  }
  if (size > kArenaBytes - top) Fail("arena exhausted");
  void* block = arena.data() + top;
  top += size;
  if (top > high_water) high_water = top;
  ++live_blocks;
  return block;
}

void HeapFree(void* block, size_t bytes) {
  if (block == nullptr) return;
  const auto* p = static_cast<unsigned char*>(block);
  if (p < arena.data() || p >= arena.data() + top) Fail("free of a block outside the arena");
  const size_t size = Rounded(bytes);
  if (kPoison) std::memset(block, 0xDD, size);
  const size_t cls = size / kGrain;
  if (cls <= kReusedClasses) free_lists[cls].push_back(static_cast<size_t>(p - arena.data()));
  if (live_blocks == 0) Fail("more blocks freed than allocated");
  --live_blocks;
}

size_t HeapLiveBlocks() {
  return live_blocks;
}
size_t HeapTop() {
  return top;
}
size_t HeapHighWater() {
  return high_water;
}
