#pragma once
// The heap of the population: an arena with a mark and a release.
//
// Rules of use: MarkHeap once, then allocate; HeapFree single blocks at will (they are
// reused by later allocations of the same size); ReleaseHeap(mark) frees every block
// allocated after the mark at once, without running destructors. Releasing to a mark that
// lies above the current top is a programming error and aborts. Freed and released memory
// is filled with 0xDD in every build, and closed to AddressSanitizer in the sanitizer
// build, so a stale creature pointer fails fast there and reads nonsense elsewhere.

#include <cstddef>
#include <new>
#include <utility>

struct HeapPosition {
  size_t top = 0;
};

void MarkHeap(HeapPosition& mark);
void ReleaseHeap(const HeapPosition& mark);

void* HeapAllocate(size_t bytes);  // aborts with a message when the arena is exhausted
void HeapFree(void* block, size_t bytes);

size_t HeapLiveBlocks();  // blocks allocated and not yet freed or released
size_t HeapTop();         // bytes in use up to the highest block

// Construct a T in the arena; destroy with HeapDelete.
template <class T, class... Args>
T* HeapNew(Args&&... args) {
  return new (HeapAllocate(sizeof(T))) T(std::forward<Args>(args)...);
}
template <class T>
void HeapDelete(T* object) {
  object->~T();
  HeapFree(object, sizeof(T));
}
