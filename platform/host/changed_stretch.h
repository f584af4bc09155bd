#pragma once
// Where two versions of a picture line differ: a picture shown frame after frame changes in
// small places, and only those are composed, scaled and sent again.

#include <cstring>

// Positions [first, end) of a line; empty when first >= end.
struct LineStretch {
  int first = 0, end = 0;
  bool Empty() const { return first >= end; }
};

// From the first to one past the last element where lines `a` and `b` of `length` elements
// differ; empty when they are the same. Compared a few bytes at a time, then one by one.
template <class Element>
LineStretch ChangedStretch(const Element* a, const Element* b, int length) {
  constexpr int kStep = 32 / static_cast<int>(sizeof(Element));
  constexpr size_t kStepBytes = kStep * sizeof(Element);
  if (std::memcmp(a, b, static_cast<size_t>(length) * sizeof(Element)) == 0) return {};
  int first = 0, end = length;
  while (first + kStep <= length && std::memcmp(a + first, b + first, kStepBytes) == 0)
    first += kStep;
  while (a[first] == b[first]) ++first;
  while (end - kStep >= first && std::memcmp(a + end - kStep, b + end - kStep, kStepBytes) == 0)
    end -= kStep;
  while (a[end - 1] == b[end - 1]) --end;
  return {first, end};
}
