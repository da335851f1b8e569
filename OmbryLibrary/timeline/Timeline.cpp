// Building the timeline's lanes and items, and its binary-search queries.
#include "OmbryLibrary/timeline/Timeline.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "OmbryLibrary/library/FuzzyMatcher.h"
#include "OmbryLibrary/library/LibraryText.h"
#include "OmbryLibrary/timeline/HostOrder.h"

namespace OmbryLibrary {
namespace {

// The constructor does the heavy work once: it filters the entries, sorts them by start, gives
// each a lane by host and session, and puts the lanes in display order. The queries rely on two
// results of that. items_ is in start order, which lets firstIndex use a binary search, and
// longest_ is the greatest counted duration, which tells candidates how far before a range to
// begin. visibleItems and item then check the end of each candidate themselves.
std::string laneKey(std::string_view host, const std::optional<std::string>& session) {
    std::string key(host);
    key += Timeline::laneKeySeparator;
    if (session) key += *session;
    return key;
}

}  // namespace

std::string Timeline::Lane::id() const {
    // The constructor groups entries with the same function, so the id equals the key the lane was
    // created under.
    return laneKey(host, session);
}

double Timeline::countedDuration(const HistoryEntry& entry) {
    // Absent, NaN and negative durations count as 0, so that they cannot put an item's end before
    // its start.
    if (!entry.duration || std::isnan(*entry.duration) || *entry.duration < 0) return 0;
    return *entry.duration;
}

double Timeline::Item::end() const {
    return entry.startedAt + countedDuration(entry);
}

Timeline::Timeline(const std::vector<HistoryEntry>& entries, const HistoryFilter& filter,
                   std::string_view localHost) {
    const std::string_view text = trimmedBlanks(filter.text);
    // Prepared once for all entries; with blank text there is no query and nothing is dropped for
    // its command.
    const std::optional<FuzzyMatcher::Query> query =
        text.empty() ? std::nullopt : std::optional<FuzzyMatcher::Query>(std::in_place, text);

    std::vector<HistoryEntry> kept;
    for (const HistoryEntry& original : entries) {
        HistoryEntry entry = original;
        // Filled in on the copy before the filter runs, so the filter sees the local host, and the
        // later *entry.host always has a value.
        if (!entry.host) entry.host = std::string(localHost);
        if (!filter.matches(entry)) continue;
        // The score only decides whether an entry stays; the order remains that of time.
        if (query && !query->score(entry.command)) continue;
        kept.push_back(std::move(entry));
    }
    // Stable, so entries with equal starts keep the order they were given in.
    std::stable_sort(kept.begin(), kept.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        return a.startedAt < b.startedAt;
    });

    // Lanes in the order of their first command, and each entry's lane in that order.
    std::unordered_map<std::string, std::size_t> laneOfKey;
    std::vector<std::size_t> createdLane(kept.size());
    for (std::size_t at = 0; at < kept.size(); ++at) {
        const HistoryEntry& entry = kept[at];
        // For a new key this stores the size before the push below, which is the index the lane is
        // about to get; a known key keeps its number.
        const auto [found, added] =
            laneOfKey.try_emplace(laneKey(*entry.host, entry.session), lanes_.size());
        if (added) lanes_.push_back({*entry.host, entry.session, *entry.host == localHost});
        createdLane[at] = found->second;
    }

    std::vector<std::size_t> order(lanes_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const HostOrder hostOrder;
    // Local lanes come first. Lanes of the same host compare equal, and the stable sort leaves
    // them in the order of their first command.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (lanes_[a].isLocal != lanes_[b].isLocal) return lanes_[a].isLocal;
        return hostOrder.compare(lanes_[a].host, lanes_[b].host) < 0;
    });
    // The inverse of order, from creation number to display position: order {2, 0, 1} gives {1, 2,
    // 0}.
    std::vector<std::size_t> displayIndex(lanes_.size());
    std::vector<Lane> ordered;
    ordered.reserve(lanes_.size());
    for (std::size_t position = 0; position < order.size(); ++position) {
        displayIndex[order[position]] = position;
        // This empties the old lane, so lanes_ must not be read again until it is replaced below.
        ordered.push_back(std::move(lanes_[order[position]]));
    }
    lanes_ = std::move(ordered);

    items_.reserve(kept.size());
    for (std::size_t at = 0; at < kept.size(); ++at) {
        Item item{at, std::move(kept[at]), displayIndex[createdLane[at]]};
        longest_ = std::max(longest_, countedDuration(item.entry));
        const double end = item.end();
        // The last item to start need not be the last to end, so the greatest end is tracked
        // separately.
        if (!lastEnd_ || end > *lastEnd_) lastEnd_ = end;
        items_.push_back(std::move(item));
    }
}

std::optional<TimeRange> Timeline::span() const {
    if (items_.empty() || !lastEnd_) return std::nullopt;
    const double start = items_.front().start();
    return TimeRange{start, std::max(start, *lastEnd_)};
}

std::size_t Timeline::firstIndex(double startingAtOrAfter) const {
    // With starts 10, 20, 20, 30, the value 20 gives 1 and 31 gives 4, the past-the-end index that
    // callers use as a limit.
    const auto found =
        std::lower_bound(items_.begin(), items_.end(), startingAtOrAfter,
                         [](const Item& item, double date) { return item.start() < date; });
    return static_cast<std::size_t>(found - items_.begin());
}

std::vector<Timeline::Item> Timeline::items(TimeRange range) const {
    const std::size_t first = firstIndex(range.lower);
    const std::size_t last = firstIndex(range.upper + rangeSlack);
    // An inverted range can put last before first, and such a pair of iterators must not reach the
    // vector.
    if (last <= first) return {};
    return {items_.begin() + static_cast<std::ptrdiff_t>(first),
            items_.begin() + static_cast<std::ptrdiff_t>(last)};
}

std::pair<std::size_t, std::size_t> Timeline::candidates(TimeRange range) const {
    // An item that reaches into the range started at most longest_ before it: with longest_ 60 and
    // a lower bound of 1000, one that started at 939 ended by 999.
    return {firstIndex(range.lower - longest_), firstIndex(range.upper + rangeSlack)};
}

std::vector<Timeline::Item> Timeline::visibleItems(TimeRange range) const {
    std::vector<Item> visible;
    const auto [first, last] = candidates(range);
    // Candidates include short items that were over before the range began, so each end is tested;
    // an end exactly at range.lower still counts.
    for (std::size_t at = first; at < last; ++at)
        if (!(items_[at].end() < range.lower)) visible.push_back(items_[at]);
    return visible;
}

std::optional<Timeline::Item> Timeline::item(double at, std::size_t lane, double tolerance) const {
    // The negated test turns NaN into 0 as well as negative values. With 0, only an item whose
    // span includes the time can be found.
    if (!(tolerance >= 0)) tolerance = 0;
    const TimeRange range{at - tolerance, at + tolerance};
    const auto [first, last] = candidates(range);
    // Points into items_, which does not change during the search; the caller receives a copy.
    const Item* best = nullptr;
    double bestDistance = 0;
    for (std::size_t index = first; index < last; ++index) {
        const Item& candidate = items_[index];
        if (candidate.lane != lane || candidate.end() < range.lower) continue;
        const double start = candidate.start();
        const double end = candidate.end();
        // Zero inside the item, otherwise the gap to its nearer edge: for time 100, an item from
        // 103 to 110 is 3 away and one from 40 to 98 is 2 away, so the latter wins.
        const double distance =
            (start <= at && end >= at) ? 0 : std::min(std::abs(at - start), std::abs(at - end));
        if (distance > tolerance) continue;
        // Items come in start order: a later candidate at the same distance started later or
        // at the same time; only a strictly later start replaces the best.
        if (!best || distance < bestDistance ||
            (distance == bestDistance && start > best->start())) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

std::vector<std::string> Timeline::laneHosts() const {
    std::vector<std::string> hosts;
    // A host with several sessions has several lanes but is listed once, at its first lane's
    // place, so the hosts follow display order.
    for (const Lane& lane : lanes_)
        if (std::find(hosts.begin(), hosts.end(), lane.host) == hosts.end())
            hosts.push_back(lane.host);
    return hosts;
}

}  // namespace OmbryLibrary
