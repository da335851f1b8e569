/*
 * Keeps the facts of each badge in one constant table and answers every question from it: a badge
 * finds its row by its numeric value, a letter by a search.
 */
#include "OmbryLibrary/git/GitBadge.h"

#include <array>

namespace OmbryLibrary {
namespace {

struct BadgeFacts {
    GitBadge badge;
    std::string_view raw;
    std::string_view title;
    int priority;
};

// Rows must stand in the order of the enumerators, since factsOf() uses the value as index:
// conflicted is 6 and so comes last.
constexpr std::array<BadgeFacts, 7> facts{{
    {GitBadge::modified, "M", "Modified", 1},
    {GitBadge::added, "A", "Added", 4},
    {GitBadge::deleted, "D", "Deleted", 2},
    {GitBadge::renamed, "R", "Renamed", 3},
    {GitBadge::untracked, "?", "Untracked", 5},
    {GitBadge::ignored, "!", "Ignored", 6},
    {GitBadge::conflicted, "U", "Conflict", 0},
}};

const BadgeFacts& factsOf(GitBadge badge) {
    return facts[static_cast<std::size_t>(badge)];
}

}  // namespace

std::string_view rawValue(GitBadge badge) {
    return factsOf(badge).raw;
}

// The whole text must match, so "MM" or an empty string gives nothing.
std::optional<GitBadge> gitBadge(std::string_view raw) {
    for (const auto& each : facts)
        if (each.raw == raw) return each.badge;
    return std::nullopt;
}

std::string_view title(GitBadge badge) {
    return factsOf(badge).title;
}

int priority(GitBadge badge) {
    return factsOf(badge).priority;
}

}  // namespace OmbryLibrary
