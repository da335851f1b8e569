// The phrase parser: refusals, normalisation, the two vocabularies and the calendar ranges.
#include "OmbryLibrary/history/HistoryQueryPlan.h"

#include <unicode/calendar.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

enum class Period { today, yesterday, thisWeek, lastWeek };

// One language's words. A phrase is matched within a single vocabulary, so "failed today" is
// understood but "failed hier" is not. The transparent comparator lets parse look up a string_view
// without building a string.
struct Vocabulary {
    std::map<std::string, Period, std::less<>> periods;
    std::vector<std::pair<std::string, HistoryFilter::Status>> statuses;
};

// English first, then French; keys in normalised form.
const std::vector<Vocabulary>& vocabularies() {
    using Status = HistoryFilter::Status;
    // The keys are compared with the output of normalized(), so they must be lower case, without
    // accents and with single spaces; a key written "réussies" could never match.
    static const std::vector<Vocabulary> all = {
        {{{"today", Period::today},
          {"yesterday", Period::yesterday},
          {"this week", Period::thisWeek},
          {"last week", Period::lastWeek}},
         {{"succeeded", Status::succeeded},
          {"successful commands", Status::succeeded},
          {"failed", Status::failed},
          {"failed commands", Status::failed}}},
        {{{"aujourd'hui", Period::today},
          {"hier", Period::yesterday},
          {"cette semaine", Period::thisWeek},
          {"la semaine derniere", Period::lastWeek}},
         {{"reussies", Status::succeeded},
          {"commandes reussies", Status::succeeded},
          {"en echec", Status::failed},
          {"commandes en echec", Status::failed}}},
    };
    return all;
}

constexpr double millisecondsPerSecond = 1000;

// Control and format characters (the tab among them) and every line end.
bool isRefused(char32_t scalar) {
    // The category test alone would miss U+2028 and U+2029, which Unicode classes as line and
    // paragraph separators and not as control characters.
    const auto type = u_charType(static_cast<UChar32>(scalar));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || (scalar >= 0x0A && scalar <= 0x0D) ||
           scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

// NFD, non-spacing marks removed, case folded, NFC.
std::string folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfd = icu::Normalizer2::getNFDInstance(status);
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    // An empty result matches no vocabulary word, so a failure in ICU ends as a phrase that is not
    // understood.
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString decomposed =
        nfd->normalize(icu::UnicodeString::fromUTF8(
                           icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))),
                       status);
    icu::UnicodeString bare;
    for (int32_t at = 0; at < decomposed.length();) {
        const UChar32 scalar = decomposed.char32At(at);
        // Steps over one or two UTF-16 units, so a surrogate pair is read as one scalar.
        at += U16_LENGTH(scalar);
        // After decomposition an accent is a scalar of its own: "é" is "e" plus U+0301, and
        // dropping the mark turns "réussies" into "reussies".
        if (u_charType(scalar) != U_NON_SPACING_MARK) bare.append(scalar);
    }
    bare.foldCase();
    const icu::UnicodeString composed = nfc->normalize(bare, status);
    if (U_FAILURE(status)) return {};
    std::string out;
    composed.toUTF8String(out);
    return out;
}

// The calendar's interval of the period that holds now moved by the period's offset, in
// seconds since 2001; nothing when the calendar cannot say.
std::optional<HistoryQueryPlan::Dates> rangeOf(Period period, const icu::Calendar& calendar,
                                               double now) {
    // Works on a copy, so the caller's calendar keeps its time while its time zone and first
    // weekday still apply.
    std::unique_ptr<icu::Calendar> moving(calendar.clone());
    if (!moving) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    moving->setLenient(true);
    // From seconds since 2001 to the milliseconds since 1970 that ICU counts in; the return
    // statement undoes both steps.
    moving->setTime((now + HistoryEntry::unixEpochOffset) * millisecondsPerSecond, status);
    switch (period) {
        case Period::today:
            break;
        case Period::yesterday:
            // Moves by a calendar day and not by 24 hours, which would miss the intended day
            // around some clock changes.
            moving->add(UCAL_DATE, -1, status);
            break;
        case Period::thisWeek:
            break;
        case Period::lastWeek:
            moving->add(UCAL_WEEK_OF_YEAR, -1, status);
            break;
    }
    const bool week = period == Period::thisWeek || period == Period::lastWeek;
    if (week) {
        // Back to the calendar's first weekday.
        const int32_t weekday = moving->get(UCAL_DAY_OF_WEEK, status);
        // Adding 7 keeps the remainder from going negative. With Monday first (2), a Sunday (1)
        // gives (1 - 2 + 7) % 7 = 6 days back and a Wednesday (4) gives 2; the first weekday
        // itself gives 0.
        const int32_t back = (weekday - static_cast<int32_t>(moving->getFirstDayOfWeek()) + 7) % 7;
        moving->add(UCAL_DATE, -back, status);
    }
    // The day's first instant; a skipped midnight resolves to the first instant that exists.
    const auto startOfDay = [&status](icu::Calendar& day) {
        for (const auto field : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND})
            day.set(field, 0);
        return day.getTime(status);
    };
    // Copied after the move to the period's first day, so both ends are counted from the same day.
    std::unique_ptr<icu::Calendar> end(moving->clone());
    if (!end) return std::nullopt;
    const UDate start = startOfDay(*moving);
    // The end is found by calendar days and then set to its own midnight, so a day of 23 or 25
    // hours still ends where the next one starts.
    end->add(UCAL_DATE, week ? 7 : 1, status);
    const UDate finish = startOfDay(*end);
    // ICU calls that are passed a failed status do nothing and leave it failed, so this one test
    // covers all the steps above.
    if (U_FAILURE(status) || !std::isfinite(start) || !std::isfinite(finish) || !(start < finish))
        return std::nullopt;
    return HistoryQueryPlan::Dates{start / millisecondsPerSecond - HistoryEntry::unixEpochOffset,
                                   finish / millisecondsPerSecond - HistoryEntry::unixEpochOffset};
}

}  // namespace

// Turns the typographic apostrophe into the plain one, folds case and accents, then joins the
// words with single spaces: "  Failed   TODAY " becomes "failed today".
std::string HistoryQueryPlan::normalized(std::string_view phrase) {
    std::string apostrophes;
    VarekAICore::forEachScalar(phrase, [&](char32_t scalar) {
        VarekAICore::appendScalar(apostrophes, scalar == U'\u2019' ? U'\'' : scalar);
    });
    const std::string folding = folded(apostrophes);
    std::string joined;
    std::string piece;
    // Ends the current word. Empty pieces are skipped, so leading and repeated blanks leave no
    // extra space.
    const auto flush = [&] {
        if (piece.empty()) return;
        if (!joined.empty()) joined += ' ';
        joined += piece;
        piece.clear();
    };
    VarekAICore::forEachScalar(folding, [&](char32_t scalar) {
        if (u_isUWhiteSpace(static_cast<UChar32>(scalar))) {
            flush();
        } else {
            VarekAICore::appendScalar(piece, scalar);
        }
    });
    // The last word has no blank after it to end it.
    flush();
    return joined;
}

std::optional<HistoryQueryPlan> HistoryQueryPlan::parse(std::string_view phrase,
                                                        const icu::Calendar& calendar, double now) {
    if (phrase.size() > maximumPhraseBytes) return std::nullopt;
    if (!std::isfinite(now)) return std::nullopt;
    // Checked before the text is walked scalar by scalar below.
    if (!VarekAICore::isValidUTF8(phrase)) return std::nullopt;
    bool refused = false;
    // Has to look at the phrase as typed: normalized() treats a tab or line end as an ordinary
    // blank, after which it could no longer be refused.
    VarekAICore::forEachScalar(phrase,
                               [&](char32_t scalar) { refused = refused || isRefused(scalar); });
    if (refused) return std::nullopt;

    const std::string text = normalized(phrase);
    const auto planOf = [&](HistoryFilter::Status status,
                            std::optional<Period> period) -> std::optional<HistoryQueryPlan> {
        HistoryFilter filter = HistoryFilter::neutral();
        filter.status = status;
        // A status without a period puts no limit on the dates.
        if (!period) return HistoryQueryPlan(std::move(filter), std::nullopt);
        const auto dates = rangeOf(*period, calendar, now);
        // When the calendar gives no range the whole phrase is refused; dropping the period would
        // show entries from outside it.
        if (!dates) return std::nullopt;
        return HistoryQueryPlan(std::move(filter), dates);
    };
    for (const auto& vocabulary : vocabularies()) {
        // A period on its own accepts every outcome.
        if (const auto found = vocabulary.periods.find(text); found != vocabulary.periods.end())
            return planOf(HistoryFilter::Status::any, found->second);
        for (const auto& [word, status] : vocabulary.statuses) {
            if (text == word) return planOf(status, std::nullopt);
            // Accepts a status word, one space and a period, in that order. For "failed commands
            // today" the word "failed" leaves "commands today", which is no period, so the loop
            // goes on to "failed commands", which leaves "today".
            if (text.size() > word.size() && text.starts_with(word) && text[word.size()] == ' ') {
                const std::string_view rest = std::string_view(text).substr(word.size() + 1);
                if (const auto found = vocabulary.periods.find(rest);
                    found != vocabulary.periods.end())
                    return planOf(status, found->second);
            }
        }
    }
    return std::nullopt;
}

// The upper bound is excluded, so an entry started exactly at midnight belongs to the day that
// begins then and not also to the one before.
bool HistoryQueryPlan::matches(const HistoryEntry& entry) const {
    if (!filter_.matches(entry)) return false;
    return !dates_ ||
           (dates_->lowerBound <= entry.startedAt && entry.startedAt < dates_->upperBound);
}

}  // namespace OmbryLibrary
