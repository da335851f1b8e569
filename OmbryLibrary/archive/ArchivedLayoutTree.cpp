/*
 * Checks archived layout trees in two forms: isValid walks a decoded tree, while nestsWithinDepth
 * and indexAt read raw JSON. Both walks are recursive and stop at the same maximum depth, which
 * also bounds their use of the stack.
 */
#include "OmbryLibrary/archive/ArchivedLayoutTree.h"

namespace OmbryLibrary {
namespace {

// budget is the number of leaves still allowed, shared by reference across both subtrees. With a
// budget of 2, a tree of three leaves fails at the third.
bool validFrom(const ArchivedLayoutTree& node, int depth, std::size_t& budget) {
    if (budget == 0 || depth > ArchivedLayoutTrees::maximumDepth) return false;
    if (node.isLeaf()) {
        --budget;
        return node.value();
    }
    const double ratio = node.ratio();
    // Written as a negation so that NaN, for which every comparison is false, is refused along
    // with 0 and 1.
    if (!(ratio > 0 && ratio < 1)) return false;
    return validFrom(node.first(), depth + 1, budget) &&
           validFrom(node.second(), depth + 1, budget);
}

// A node is a leaf when it holds a non-null "pane", as the layout decoder reads it.
bool isLeafNode(const nlohmann::json& node) {
    const auto pane = node.find("pane");
    return pane != node.end() && !pane->is_null();
}

// Judges depth alone: missing children and values that are not objects pass.
bool nestsFrom(const nlohmann::json& node, int depth) {
    if (depth > ArchivedLayoutTrees::maximumDepth) return false;
    if (!node.is_object() || isLeafNode(node)) return true;
    for (const char* child : {"first", "second"}) {
        const auto found = node.find(child);
        if (found != node.end() && !nestsFrom(*found, depth + 1)) return false;
    }
    return true;
}

}  // namespace

namespace ArchivedLayoutTrees {

bool isValid(const ArchivedLayoutTree& tree, std::size_t leafBudget) {
    return validFrom(tree, 0, leafBudget);
}

bool nestsWithinDepth(const nlohmann::json& node) {
    return nestsFrom(node, 0);
}

std::optional<std::size_t> indexAt(const nlohmann::json& document, const char* key) {
    // 3 gives 3, -1 and 2.5 give nothing, and the string "3" throws a type error. A missing key
    // throws here, in at.
    const auto& value = document.at(key);
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return std::size_t(value.get<std::int64_t>());
    if (value.is_number()) return std::nullopt;
    return value.get<std::size_t>();  // throws the reader's type error
}

}  // namespace ArchivedLayoutTrees

bool archivedLayoutTreesEqual(const ArchivedLayoutTree& a, const ArchivedLayoutTree& b) {
    return a == b;
}

}  // namespace OmbryLibrary
