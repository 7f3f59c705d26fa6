#include "lib_tavu/depthorder.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace {

// Whether an item of depth d stops behind a neighbour of this depth.
bool Stops(float d, float key)
{
    return !(d > key + kDepthSortTolerance);
}

// The sorted part of the insertion sort as a tree by position (a treap with
// pseudo-random priorities): in-order it is the sequence; each node knows
// its subtree's size and the largest key in it.
//
// The insertion sort moves an item of depth d left past a neighbour y while
// d > depth(y) + tolerance, so the item stops behind the rightmost y of the
// sorted part for which that fails. The test is monotone in depth(y)
// (rounding keeps the order of sums), so a subtree holds such a y exactly
// when its largest depth fails the test; a NaN depth, which stops every
// item, counts as the largest.
class DepthSequence {
public:
    explicit DepthSequence(size_t capacity)
    {
        fNodes.reserve(capacity + 1);
        fNodes.push_back(Node{}); // index 0 stands for no node
    }

    void Insert(int item, float depth)
    {
        Node node;
        node.key = std::isnan(depth) ? std::numeric_limits<float>::infinity() : depth;
        node.most = node.key;
        node.priority = Priority(item);
        node.item = item;
        node.size = 1;
        fNodes.push_back(node);
        const int added = static_cast<int>(fNodes.size()) - 1;
        int left = 0, right = 0;
        Split(fRoot, StopPosition(depth), &left, &right);
        fRoot = Merge(Merge(left, added), right);
    }

    // The items in sequence order.
    std::vector<int> Items() const
    {
        std::vector<int> out;
        out.reserve(fNodes.size() - 1);
        std::vector<int> path;
        int node = fRoot;
        while (node || !path.empty()) {
            while (node) {
                path.push_back(node);
                node = fNodes[node].left;
            }
            node = path.back();
            path.pop_back();
            out.push_back(fNodes[node].item);
            node = fNodes[node].right;
        }
        return out;
    }

private:
    struct Node {
        float key = 0.0f;                                     // depth, a NaN as +infinity
        float most = -std::numeric_limits<float>::infinity(); // largest key of the subtree
        uint32_t priority = 0;
        int item = -1;
        int left = 0;
        int right = 0;
        int size = 0;
    };

    static uint32_t Priority(int item)
    {
        uint64_t z = static_cast<uint64_t>(item) + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return static_cast<uint32_t>(z ^ (z >> 31));
    }

    // How many items of the sequence stay left of an item of depth d.
    int StopPosition(float d) const
    {
        if (std::isnan(d))
            return fNodes[fRoot].size; // stops behind its first neighbour
        int node = fRoot;
        int before = 0;
        while (node) {
            const Node& n = fNodes[node];
            if (n.right && Stops(d, fNodes[n.right].most)) {
                before += fNodes[n.left].size + 1;
                node = n.right;
            } else if (Stops(d, n.key)) {
                return before + fNodes[n.left].size + 1;
            } else {
                node = n.left;
            }
        }
        return 0;
    }

    void Update(int node)
    {
        Node& n = fNodes[node];
        n.size = fNodes[n.left].size + 1 + fNodes[n.right].size;
        n.most = n.key;
        if (n.left && fNodes[n.left].most > n.most)
            n.most = fNodes[n.left].most;
        if (n.right && fNodes[n.right].most > n.most)
            n.most = fNodes[n.right].most;
    }

    // The first count items of the tree into left, the rest into right.
    void Split(int node, int count, int* left, int* right)
    {
        if (!node) {
            *left = *right = 0;
            return;
        }
        const int leftSize = fNodes[fNodes[node].left].size;
        if (count <= leftSize) {
            int l = 0, r = 0;
            Split(fNodes[node].left, count, &l, &r);
            fNodes[node].left = r;
            Update(node);
            *left = l;
            *right = node;
        } else {
            int l = 0, r = 0;
            Split(fNodes[node].right, count - leftSize - 1, &l, &r);
            fNodes[node].right = l;
            Update(node);
            *left = node;
            *right = r;
        }
    }

    int Merge(int left, int right)
    {
        if (!left || !right)
            return left ? left : right;
        if (fNodes[left].priority > fNodes[right].priority) {
            fNodes[left].right = Merge(fNodes[left].right, right);
            Update(left);
            return left;
        }
        fNodes[right].left = Merge(left, fNodes[right].left);
        Update(right);
        return right;
    }

    std::vector<Node> fNodes;
    int fRoot = 0;
};

} // namespace

std::vector<int> InsertionDepthOrder(const std::vector<float>& depth)
{
    // The usual frame: nothing moves past its left neighbour, so the sort
    // would move nothing at all.
    size_t firstMove = 1;
    while (firstMove < depth.size() && Stops(depth[firstMove], depth[firstMove - 1]))
        firstMove++;
    if (firstMove >= depth.size()) {
        std::vector<int> order(depth.size());
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    DepthSequence sequence(depth.size());
    for (size_t i = 0; i < depth.size(); i++)
        sequence.Insert(static_cast<int>(i), depth[i]);
    return sequence.Items();
}
