// The directory trail, its staged step and the decaying visit weights.
#include "OmbryLibrary/history/DirectoryHistory.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "OmbryLibrary/library/LibraryText.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// Keeps a folder trail with a current position and, beside it, a map of visit weights that fade
// with time. A step back or forward is only staged at first: the position moves when record sees
// that folder arrive before the deadline, while other recorded arrivals cut off the forward part
// and append. Trail and map both compare folders by canonical composition, so two encodings of one
// name are one folder, yet callers get back the spelling that was reported.
std::string canonicalKey(std::string_view text) {
    return isASCII(text) ? std::string(text) : VarekAICore::canonicalComposition(text);
}

// Covers control characters, line and paragraph separators and format characters. The last group
// includes zero-width joiners and direction overrides, so a folder name with a joined emoji is
// refused too.
bool isUnsafeScalar(char32_t scalar) {
    return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x2028 ||
           scalar == 0x2029 || u_charType(static_cast<UChar32>(scalar)) == U_FORMAT_CHAR;
}

double secondsBetween(DirectoryHistory::Time from, DirectoryHistory::Time to) {
    return std::chrono::duration<double>(to - from).count();
}

double decayed(double weight, double ageSeconds) {
    // A moment before the visit leaves the weight as it is; a negative age would otherwise make
    // the exponent positive and the weight grow.
    if (ageSeconds < 0) return weight;
    // A weight of 4 is 2 after 1,209,600 seconds and 1 after twice that.
    return weight * std::exp2(-ageSeconds / DirectoryHistory::weightHalfLifeSeconds);
}

}  // namespace

bool DirectoryHistory::isRecordablePath(std::string_view path) {
    if (!path.starts_with('/') || path.size() > maximumPathBytes) return false;
    if (!VarekAICore::isValidUTF8(path)) return false;
    bool safe = true;
    VarekAICore::forEachScalar(path,
                               [&](char32_t scalar) { safe = safe && !isUnsafeScalar(scalar); });
    return safe;
}

std::optional<std::string> DirectoryHistory::current() const {
    if (trail_.empty()) return std::nullopt;
    return trail_[index_];
}

std::optional<std::string> DirectoryHistory::destination(Direction direction) const {
    if (trail_.empty()) return std::nullopt;
    if (direction == Direction::back) {
        if (index_ == 0) return std::nullopt;
        return trail_[index_ - 1];
    }
    if (index_ + 1 >= trail_.size()) return std::nullopt;
    return trail_[index_ + 1];
}

void DirectoryHistory::beginNavigation(Direction direction, std::string_view path, Time deadline) {
    const auto target = destination(direction);
    // The neighbour must still be the folder the caller means. On a mismatch an earlier staged
    // step stays in place.
    if (!target || !canonicallyEqual(*target, path)) return;
    pending_ = Pending{direction == Direction::back ? index_ - 1 : index_ + 1, deadline};
}

void DirectoryHistory::record(std::string_view path, Time at) {
    if (!isRecordablePath(path)) return;
    // A repeated report of the current folder adds no visit and does not use up a staged step that
    // is still waiting.
    if (const auto now = current(); now && canonicallyEqual(*now, path)) return;
    const auto pending = pending_;
    // The first real arrival consumes the staged step whether or not it matches, because arrive
    // may shift or cut the entries its index refers to.
    pending_.reset();
    arrive(path, at, pending);
    countVisit(path, at);
}

void DirectoryHistory::arrive(std::string_view path, Time at, std::optional<Pending> pending) {
    if (pending && at <= pending->deadline && pending->index < trail_.size() &&
        canonicallyEqual(trail_[pending->index], path)) {
        index_ = pending->index;
        return;
    }
    // With A B C D and the position on B, arriving in E leaves A B E.
    if (!trail_.empty())
        trail_.erase(trail_.begin() + static_cast<std::ptrdiff_t>(index_) + 1, trail_.end());
    trail_.emplace_back(path);
    if (trail_.size() > maximumTrailEntries) trail_.erase(trail_.begin());
    index_ = trail_.size() - 1;
}

void DirectoryHistory::countVisit(std::string_view path, Time at) {
    auto key = canonicalKey(path);
    if (const auto known = visits_.find(key); known != visits_.end()) {
        Visit& visit = known->second;
        // The system clock can be set back. An older stamp then neither decays the weight nor
        // moves lastVisit backwards; it only adds 1.
        const Time latest = std::max(at, visit.lastVisit);
        visit.weight = decayed(visit.weight, secondsBetween(visit.lastVisit, latest)) + 1;
        visit.lastVisit = latest;
        visit.path = std::string(path);
        return;
    }
    // Only a new folder needs room. The one visited longest ago goes, even if its weight is higher
    // than others.
    if (visits_.size() >= maximumVisits) {
        // The map is ordered by path, so the first of equal times is the path that sorts first.
        const auto oldest = std::min_element(
            visits_.begin(), visits_.end(),
            [](const auto& a, const auto& b) { return a.second.lastVisit < b.second.lastVisit; });
        visits_.erase(oldest);
    }
    visits_.emplace(std::move(key), Visit{std::string(path), 1, at});
}

std::vector<DirectoryHistory::Recent> DirectoryHistory::recent(Time at, int limit) const {
    if (limit < 1) return {};
    struct Ranked {
        Recent recent;
        // Points into visits_, which does not change during this call. It breaks ties on the
        // composed key, as recent.path holds the reported spelling.
        const std::string* key;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(visits_.size());
    for (const auto& [key, visit] : visits_)
        ranked.push_back({{visit.path, decayed(visit.weight, secondsBetween(visit.lastVisit, at)),
                           visit.lastVisit},
                          &key});
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.recent.score != b.recent.score) return a.recent.score > b.recent.score;
        if (a.recent.lastVisit != b.recent.lastVisit)
            return a.recent.lastVisit > b.recent.lastVisit;
        return *a.key < *b.key;
    });
    if (ranked.size() > static_cast<std::size_t>(limit))
        ranked.resize(static_cast<std::size_t>(limit));
    std::vector<Recent> answer;
    answer.reserve(ranked.size());
    for (auto& found : ranked) answer.push_back(std::move(found.recent));
    return answer;
}

void DirectoryHistory::clear() {
    *this = DirectoryHistory();
}

}  // namespace OmbryLibrary
