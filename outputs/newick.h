#pragma once
// The family tree of one generation's natives back to the first population, in Newick: ids
// as labels, branch lengths in generations. A child of two parents follows its first parent
// (the one that gave its leading genes), so every creature has one line of ancestors and the
// result is a tree. A creature that is itself in the generation and also the ancestor of
// others there (a survivor) appears as its own node and as a leaf of length 0 under it.
// First-population ancestors meet at an unlabelled root by branches of length 0 when there
// are several.

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/lineage.h"

// The natives alive in generation `generation` (those born into it or before and not
// replaced by its change or an earlier one). Returns "" when there are none.
std::string NewickOfGeneration(const std::vector<LineageNode>& tree, int64_t generation);
