// The lane layout of the command timeline: finished history commands as items on one lane per
// (host, shell session), built from the entries, the timeline's filter and the local machine name,
// and the range and hit-test queries of the timeline's state and canvas.
// A plain value: no I/O, no references, cannot fail. Dates are seconds since 2001-01-01 UTC, as
// HistoryEntry::startedAt.
// Invariants: every item's lane indexes lanes; lanes hold exactly one lane per distinct
// (host, session) pair among the items; items are sorted by start, ties in input order, and each
// item's id is its position; longest >= every item's counted duration (never negative); lastEnd
// >= every item's end and is absent exactly when there are no items.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "OmbryLibrary/history/HistoryFilter.h"

namespace OmbryLibrary {

// A closed range of dates, lower <= upper.
struct TimeRange {
    double lower = 0;
    double upper = 0;
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

class Timeline final {
  public:
    // Separates host and session in a lane's id.
    static constexpr char laneKeySeparator = '\x1f';
    // Added to a range's upper end so an item starting exactly there is part of it.
    static constexpr double rangeSlack = 1e-6;

    struct Lane {
        std::string host;
        std::optional<std::string> session;
        bool isLocal = false;

        std::string id() const;
        friend bool operator==(const Lane&, const Lane&) = default;
    };

    struct Item {
        std::size_t id = 0;
        HistoryEntry entry;  // host filled in with the local name when it had none
        std::size_t lane = 0;

        double start() const { return entry.startedAt; }
        // Start plus the counted duration: never before the start.
        double end() const;
        bool failed() const { return entry.exitCode && *entry.exitCode != 0; }
        friend bool operator==(const Item&, const Item&) = default;
    };

    // A missing, negative or NaN duration counts as 0.
    static double countedDuration(const HistoryEntry& entry);

    Timeline() = default;
    Timeline(const std::vector<HistoryEntry>& entries, const HistoryFilter& filter,
             std::string_view localHost);

    const std::vector<Lane>& lanes() const { return lanes_; }
    const std::vector<Item>& items() const { return items_; }
    double longest() const { return longest_; }
    std::optional<double> lastEnd() const { return lastEnd_; }

    // From the first start to the later of it and lastEnd; absent without items.
    std::optional<TimeRange> span() const;
    // Index of the first item starting at or after the date; items().size() when none.
    std::size_t firstIndex(double startingAtOrAfter) const;
    // Items whose start lies in the range, in order.
    std::vector<Item> items(TimeRange range) const;
    // Items whose bar overlaps the range, in order.
    std::vector<Item> visibleItems(TimeRange range) const;
    // The item of the lane nearest to the date within the tolerance (seconds, clamped at 0); inside
    // bars count as distance 0; ties go to the later start, then the first in order.
    std::optional<Item> item(double at, std::size_t lane, double tolerance) const;
    // The lanes' distinct hosts in lane order.
    std::vector<std::string> laneHosts() const;

  private:
    // Index range [first, last) of the items that may overlap the range.
    std::pair<std::size_t, std::size_t> candidates(TimeRange range) const;

    std::vector<Lane> lanes_;
    std::vector<Item> items_;
    double longest_ = 0;
    std::optional<double> lastEnd_;
};

}  // namespace OmbryLibrary
