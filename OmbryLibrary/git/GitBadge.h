// The git status mark of an entry of a listed folder, with its letter, title and priority (a
// lower number wins when several statuses meet in one entry).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace OmbryLibrary {

enum class GitBadge : std::uint8_t {
    modified,
    added,
    deleted,
    renamed,
    untracked,
    ignored,
    conflicted
};

// "M", "A", "D", "R", "?", "!", "U".
std::string_view rawValue(GitBadge badge);
std::optional<GitBadge> gitBadge(std::string_view rawValue);
// "Modified", "Added", "Deleted", "Renamed", "Untracked", "Ignored", "Conflict".
std::string_view title(GitBadge badge);
// conflicted 0, modified 1, deleted 2, renamed 3, added 4, untracked 5, ignored 6.
int priority(GitBadge badge);

// Ordered by priority: conflicted < modified < deleted < renamed < added < untracked < ignored.
struct GitBadgePriorityLess {
    bool operator()(GitBadge a, GitBadge b) const { return priority(a) < priority(b); }
};

}  // namespace OmbryLibrary
