// The split trees the layout archives keep: a boolean leaf per pane (always true), what makes a
// tree valid, its bounded JSON reading, and the failure each document kind reports.
//
// Valid tree: at most a budget of leaves, no node deeper than 15 below the root, every ratio
// strictly between 0 and 1, every leaf true.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "OmbryLibrary/layout/LayoutKeyedCoding.h"
#include "OmbryLibrary/layout/LayoutShape.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

using ArchivedLayoutTree = LayoutShape<bool>;

enum class ArchivedGeometryFailureCase { invalidGeometry };

// The one failure of an archived layout kind; Kind::invalidGeometryText is its sentence.
template <typename Kind>
class ArchivedGeometryFailure final : public OmbryCommon::CaseFailure<ArchivedGeometryFailureCase> {
  public:
    static ArchivedGeometryFailure invalidGeometry() { return ArchivedGeometryFailure(); }
    const char* what() const noexcept override { return Kind::invalidGeometryText; }

  private:
    ArchivedGeometryFailure() : CaseFailure(Case::invalidGeometry) {}
};

namespace ArchivedLayoutTrees {

// The root is at depth 0; a node at depth 16 is refused (at most 15 nested splits).
inline constexpr int maximumDepth = 15;

// Whether the tree is valid with a budget of leafBudget leaves; the walk goes first child before
// second and stops at the first invalid node, never deeper than maximumDepth + 1.
bool isValid(const ArchivedLayoutTree& tree, std::size_t leafBudget);

// Whether the JSON nests no node below maximumDepth, looking only as deep as that: a document
// nested thousands of levels is refused without being walked.
bool nestsWithinDepth(const nlohmann::json& node);

// The integer index a document holds at key, or nothing for a number that is not an integer
// (or one beyond any index); a missing key or another type throws the JSON reader's error.
std::optional<std::size_t> indexAt(const nlohmann::json& document, const char* key);

}  // namespace ArchivedLayoutTrees

// Two trees are equal when both are leaves with equal values, or both splits with equal axis,
// exactly equal ratio (not-a-number equals nothing) and equal children.
bool archivedLayoutTreesEqual(const ArchivedLayoutTree& a, const ArchivedLayoutTree& b);

// A tree read from a document's JSON node: deeper than the format allows gives Failure's
// invalidGeometry before the node is decoded; the decoder's own errors are passed on. The tree is
// not validated here.
template <typename Failure>
ArchivedLayoutTree decodeArchivedLayoutTree(const nlohmann::json& node) {
    if (!ArchivedLayoutTrees::nestsWithinDepth(node)) throw Failure::invalidGeometry();
    return node.get<ArchivedLayoutTree>();
}

}  // namespace OmbryLibrary
