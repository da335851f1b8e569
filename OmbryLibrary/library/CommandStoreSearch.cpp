// The command store's search and library order.
#include <algorithm>
#include <numeric>

#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/library/FuzzyMatcher.h"
#include "OmbryLibrary/library/LibraryText.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

// Sorts indexes over keys prepared once, so each title is composed a single time instead of at
// every comparison, and the commands themselves are moved only at the end.
std::vector<SavedCommand> CommandStore::libraryOrder(std::vector<SavedCommand> commands) {
    struct Key {
        bool favorite;
        SavedCommand::Date lastUsed;
        std::string title;  // canonical composition: its bytes order as its scalars do
    };
    std::vector<Key> keys;
    keys.reserve(commands.size());
    // A command without a last use gets the smallest date and so falls behind every later date in
    // its group.
    for (const auto& command : commands)
        keys.push_back({command.isFavorite, command.lastUsed.value_or(SavedCommand::Date::min()),
                        VarekAICore::canonicalComposition(command.title)});
    std::vector<std::size_t> order(commands.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
        const Key& a = keys[left];
        const Key& b = keys[right];
        if (a.favorite != b.favorite) return a.favorite;
        if (a.lastUsed != b.lastUsed) return a.lastUsed > b.lastUsed;
        // A plain byte comparison, so letter case counts: "Zip" comes before "apply". Equal titles
        // keep their stored order because the sort is stable.
        return a.title < b.title;
    });
    std::vector<SavedCommand> sorted;
    sorted.reserve(commands.size());
    // Each index occurs exactly once in the order, so no command is moved from twice.
    for (const std::size_t index : order) sorted.push_back(std::move(commands[index]));
    return sorted;
}

std::vector<SavedCommand> CommandStore::favorites() const {
    std::vector<SavedCommand> list = commands();
    std::erase_if(list, [](const SavedCommand& command) { return !command.isFavorite; });
    return libraryOrder(std::move(list));
}

std::vector<SavedCommand> CommandStore::search(std::string_view query) const {
    std::vector<SavedCommand> list = commands();
    if (trimmedBlanks(query).empty()) return libraryOrder(std::move(list));
    const FuzzyMatcher::Query matcher(query);
    std::vector<std::pair<std::int64_t, std::size_t>> ranked;
    for (std::size_t index = 0; index < list.size(); ++index) {
        const SavedCommand& command = list[index];
        const std::string tags = command.tagText();
        const auto best =
            matcher.score({command.title, command.commandTemplate, tags,
                           command.abbreviation.value_or(std::string()), command.details});
        if (!best) continue;
        // Example: a match of 100 on a favourite used 80 times gives 100 + 20 * 50 + 500 = 1600.
        // Usage adds at most 1000, however often a command is run.
        const std::int64_t total = *best + usageWeight * std::min(command.useCount, usageCap) +
                                   (command.isFavorite ? favoriteBonus : 0);
        ranked.emplace_back(total, index);
    }
    // Equal totals stay in stored order, not in library order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<SavedCommand> results;
    results.reserve(ranked.size());
    for (const auto& [total, index] : ranked) results.push_back(std::move(list[index]));
    return results;
}

}  // namespace OmbryLibrary
