// The order of the document's and the groups' depth sort: the result of an
// insertion sort, farthest first, that moves a layer in front of its left
// neighbour only while its depth is greater than the neighbour's by more than
// a tolerance. Near-equal depths therefore keep the order they had, and the
// result depends on the order the sort starts from (the previous frame's),
// exactly as the plain insertion sort gives it; but it is found in n log n
// steps however far the layers move, instead of one swap per step.
#ifndef TAVU_LIB_TAVU_DEPTHORDER_H
#define TAVU_LIB_TAVU_DEPTHORDER_H

#include <vector>

// The tolerance of both depth sorts.
constexpr float kDepthSortTolerance = 0.000001f;

// depth[i] is the depth of the item at position i of the starting order.
// Answers, for each position of the sorted order, the starting position of
// the item that goes there.
std::vector<int> InsertionDepthOrder(const std::vector<float>& depth);

#endif
