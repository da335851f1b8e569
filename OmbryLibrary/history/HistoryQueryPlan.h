// A short typed phrase that narrows the history, such as "failed commands today" or
// "commandes réussies hier", in parsed form: the status condition as a neutral filter with its
// status set, and the period as a half-open range of start times.
//
// The vocabulary is closed: four periods (today, yesterday, this week, last week) and two
// outcomes, in English and in French, a status always before a period and both from the same
// language. Case, accents, the typographic apostrophe and runs of white space are normalised
// away; anything else gives no plan, and a refusal never says why.
//
// Ranges come from the caller's calendar (its time zone, first weekday and daylight-saving
// rules): a day is the calendar day (23 or 25 hours across a change), a week the calendar's week.
#pragma once

#include <unicode/uversion.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "OmbryLibrary/history/HistoryFilter.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace OmbryLibrary {

class HistoryQueryPlan final {
  public:
    // The longest phrase parsed, in UTF-8 bytes.
    static constexpr std::size_t maximumPhraseBytes = 128;

    // Lower bound included, upper excluded; seconds since 2001 like HistoryEntry::startedAt.
    struct Dates {
        double lowerBound = 0;
        double upperBound = 0;
        friend bool operator==(const Dates&, const Dates&) = default;
    };

    // The plan of a phrase, or nothing. now counts seconds since 2001; the calendar is only read.
    static std::optional<HistoryQueryPlan> parse(std::string_view phrase,
                                                 const icu::Calendar& calendar, double now);

    // The phrase as the parser compares it: typographic apostrophes made ASCII, case and
    // diacritics folded, white space runs made one blank and trimmed.
    static std::string normalized(std::string_view phrase);

    const HistoryFilter& filter() const { return filter_; }
    const std::optional<Dates>& dates() const { return dates_; }

    // The filter's conditions and, with dates, lower bound <= startedAt < upper bound.
    bool matches(const HistoryEntry& entry) const;

    friend bool operator==(const HistoryQueryPlan&, const HistoryQueryPlan&) = default;

  private:
    HistoryQueryPlan(HistoryFilter filter, std::optional<Dates> dates)
        : filter_(std::move(filter)), dates_(dates) {}

    HistoryFilter filter_;
    std::optional<Dates> dates_;
};

}  // namespace OmbryLibrary
