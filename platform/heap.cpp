#include "platform/heap.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// AddressSanitizer cannot see inside the arena by itself: it is told which bytes are not
// in use, so that a read through a stale creature pointer is reported where it happens.
#if defined(__SANITIZE_ADDRESS__)
#define EVOFIELD_ARENA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EVOFIELD_ARENA_SANITIZED 1
#endif
#endif
#ifdef EVOFIELD_ARENA_SANITIZED
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t kArenaBytes = size_t{1} << 20;
constexpr size_t kGrain = 16;
constexpr size_t kReusedClasses = 64;  // blocks up to 1 KiB are reused after HeapFree

alignas(std::max_align_t) std::array<unsigned char, kArenaBytes> arena;
size_t top = 0;
size_t live_blocks = 0;
std::array<std::vector<size_t>, kReusedClasses + 1> free_lists;

// Bytes a freed or released block is filled with in every build: a stale pointer reads
// nonsense rather than the creature that was there.
constexpr unsigned char kFreedByte = 0xDD;

// In use: open to AddressSanitizer. Out of use: filled, and closed to it (a released range
// may hold blocks freed before, closed already: it is opened for the fill).
void Unpoison(unsigned char* bytes, size_t size) {
#ifdef EVOFIELD_ARENA_SANITIZED
  ASAN_UNPOISON_MEMORY_REGION(bytes, size);
#endif
  (void)bytes, (void)size;
}
void Poison(unsigned char* bytes, size_t size) {
  Unpoison(bytes, size);
  std::memset(bytes, kFreedByte, size);
#ifdef EVOFIELD_ARENA_SANITIZED
  ASAN_POISON_MEMORY_REGION(bytes, size);
#endif
}

// Nothing of the arena is in use before the first allocation. It is closed to the
// sanitizer but not filled: no pointer can name a block never handed out, and writing a
// megabyte nobody reads would cost every short run its start-up page faults.
#ifdef EVOFIELD_ARENA_SANITIZED
[[maybe_unused]] const bool kArenaClosed =
    (ASAN_POISON_MEMORY_REGION(arena.data(), kArenaBytes), true);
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
  Poison(arena.data() + mark.top, top - mark.top);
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
    Unpoison(arena.data() + offset, size);
    return arena.data() + offset;
  }
  if (size > kArenaBytes - top) Fail("arena exhausted");
  unsigned char* block = arena.data() + top;
  top += size;
  ++live_blocks;
  Unpoison(block, size);
  return block;
}

void HeapFree(void* block, size_t bytes) {
  if (block == nullptr) return;
  auto* p = static_cast<unsigned char*>(block);
  if (p < arena.data() || p >= arena.data() + top) Fail("free of a block outside the arena");
  const size_t size = Rounded(bytes);
  Poison(p, size);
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
