#include "OmbryLibrary/ssh/RemoteHostCatalog.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "OmbryLibrary/timeline/HostOrder.h"

namespace OmbryLibrary {

namespace {

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0) text += separator;
        text += items[index];
    }
    return text;
}

bool isHorizontalBlank(UChar32 c) {
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// The text without horizontal blanks (space, tab, the other space separators) at both ends.
std::string_view trimmedHorizontally(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isHorizontalBlank(c)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !isHorizontalBlank(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace

HostProfile RemoteHostCatalog::defaultProfile(const std::string& destination) {
    HostProfile profile;
    profile.destination = destination;
    return profile;
}

RemoteHostCatalog::RemoteHostCatalog(const std::vector<SSHConfigHosts::Entry>& entries,
                                     const std::vector<HostProfile>& profiles) {
    std::map<std::string, std::size_t, std::less<>> position;
    rows_.reserve(entries.size() + profiles.size());
    for (const auto& entry : entries) {
        if (const auto found = position.find(entry.alias); found != position.end()) {
            rows_[found->second] = Row{entry.alias, defaultProfile(entry.alias), entry};
            continue;
        }
        position.emplace(entry.alias, rows_.size());
        rows_.push_back(Row{entry.alias, defaultProfile(entry.alias), entry});
    }
    for (const auto& profile : profiles) {
        if (const auto found = position.find(profile.destination); found != position.end()) {
            Row& row = rows_[found->second];
            row.profile = profile;
            continue;
        }
        position.emplace(profile.destination, rows_.size());
        rows_.push_back(Row{profile.destination, profile, std::nullopt});
    }
}

const std::string& RemoteHostCatalog::Row::title() const {
    if (profile.displayName && !profile.displayName->empty()) return *profile.displayName;
    return destination;
}

std::string RemoteHostCatalog::Row::subtitle() const {
    std::vector<std::string> words;
    if (config) {
        std::string address = config->hostName.value_or(config->alias);
        if (config->user) address = *config->user + "@" + address;
        words.push_back(std::move(address));
        if (config->port && *config->port != "22") words.push_back(":" + *config->port);
        if (config->proxyJump) words.push_back("via " + *config->proxyJump);
    } else if (profile.port && *profile.port != 22) {
        words.push_back("port " + std::to_string(*profile.port));
    }
    if (!profile.jumps.empty()) words.push_back("via " + joined(profile.jumps, ", "));
    if (profile.transport == HostProfile::Transport::mosh) words.emplace_back("Mosh");
    if (profile.persistence == HostProfile::Persistence::tmux) words.emplace_back("tmux");
    return joined(words, " ");
}

std::string_view RemoteHostCatalog::Row::section() const {
    if (profile.group && !profile.group->empty()) return *profile.group;
    return config ? configSection : savedSection;
}

std::vector<std::string> RemoteHostCatalog::sections() const {
    std::set<std::string, std::less<>> distinct;
    for (const auto& row : rows_) distinct.emplace(row.section());
    const bool hasConfig = distinct.erase(std::string(configSection)) > 0;
    const bool hasSaved = distinct.erase(std::string(savedSection)) > 0;
    std::vector<std::string> names(distinct.begin(), distinct.end());
    const HostOrder order;
    std::stable_sort(names.begin(), names.end(), [&](const auto& left, const auto& right) {
        return order.compare(left, right) < 0;
    });
    if (hasConfig) names.emplace_back(configSection);
    if (hasSaved) names.emplace_back(savedSection);
    return names;
}

std::optional<FuzzyMatcher::Score> RemoteHostCatalog::score(const FuzzyMatcher::Query& query,
                                                            const Row& row) {
    static const std::string empty;
    const auto& entry = row.config;
    const std::string tags = joined(row.profile.tags, " ");
    const std::string badge = row.profile.environment.badge().value_or(std::string());
    const std::array<std::string_view, 9> texts = {
        row.destination,
        row.title(),
        entry && entry->hostName ? *entry->hostName : empty,
        entry && entry->user ? *entry->user : empty,
        row.section(),
        tags,
        badge,
        entry && entry->comment ? *entry->comment : empty,
        row.profile.notes ? *row.profile.notes : empty,
    };
    std::optional<FuzzyMatcher::Score> best;
    for (const auto text : texts)
        if (const auto scored = query.score(text); scored && (!best || *scored > *best))
            best = scored;
    return best;
}

std::vector<std::size_t> RemoteHostCatalog::searchPositions(std::string_view text) const {
    std::vector<std::size_t> positions;
    const auto trimmed = trimmedHorizontally(text);
    if (trimmed.empty()) {
        positions.resize(rows_.size());
        for (std::size_t index = 0; index < rows_.size(); ++index) positions[index] = index;
        return positions;
    }
    const FuzzyMatcher::Query query(trimmed);
    std::vector<std::pair<FuzzyMatcher::Score, std::size_t>> scored;
    for (std::size_t index = 0; index < rows_.size(); ++index)
        if (const auto value = score(query, rows_[index])) scored.emplace_back(*value, index);
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& left, const auto& right) { return left.first > right.first; });
    positions.reserve(scored.size());
    for (const auto& [value, index] : scored) positions.push_back(index);
    return positions;
}

std::vector<RemoteHostCatalog::Row> RemoteHostCatalog::search(std::string_view text) const {
    std::vector<Row> result;
    for (const auto index : searchPositions(text)) result.push_back(rows_[index]);
    return result;
}

std::vector<RemoteHostCatalog::Row> RemoteHostCatalog::recent(std::size_t limit) const {
    std::vector<const Row*> connected;
    for (const auto& row : rows_)
        if (row.profile.lastConnected) connected.push_back(&row);
    std::stable_sort(connected.begin(), connected.end(), [](const Row* left, const Row* right) {
        return *left->profile.lastConnected > *right->profile.lastConnected;
    });
    std::vector<Row> result;
    for (const Row* row : connected) {
        if (result.size() >= limit) break;
        result.push_back(*row);
    }
    return result;
}

}  // namespace OmbryLibrary
