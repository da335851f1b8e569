#include "redaction/AIReidentificationMap.h"

#include "base/UnicodeText.h"
#include "redaction/AIPlaceholder.h"

#include <functional>
#include <vector>

namespace VarekAICore {

std::string AIReidentificationMap::placeholder(std::string_view original, std::string_view label) {
    std::string key;
    key.reserve(label.size() + 1 + original.size());
    key.append(label).push_back('\0');
    key.append(original);
    if (auto found = placeholders_.find(key); found != placeholders_.end()) return found->second;
    auto counter = counters_.find(label);
    if (counter == counters_.end()) counter = counters_.emplace(std::string(label), 0).first;
    std::size_t number = ++counter->second;
    std::string made;
    made.append(AIPlaceholder::opening).append(label).append("_").append(std::to_string(number));
    made.append(AIPlaceholder::closing);
    placeholders_.emplace(std::move(key), made);
    originals_.emplace(made, std::string(original));
    return made;
}

namespace {

bool startsWithWhitespace(std::string_view character) {
    std::size_t index = 0;
    return !character.empty() && isWhitespaceScalar(decodeScalar(character, index));
}

}  // namespace

std::string AIReidentificationMap::restore(std::string_view text, AILinkScanner& scanner,
                                           const AIReidentificationPolicy& policy, bool final) const {
    if (text.empty()) return {};
    const std::vector<std::size_t> bounds = graphemeBoundaries(text);
    const std::size_t count = bounds.size() - 1;
    auto character = [&](std::size_t i) { return text.substr(bounds[i], bounds[i + 1] - bounds[i]); };
    // For each character, the next closing bracket and the next whitespace at or after it, found
    // once from the end, so that a text of many opening brackets stays linear.
    std::vector<std::size_t> nextClosing(count + 1, count);
    std::vector<std::size_t> nextWhitespace(count + 1, count);
    // Likewise the next character that marks a run as a link target ("/", "?", "=" ...).
    std::vector<std::size_t> nextTargetMark(count + 1, count);
    for (std::size_t i = count; i-- > 0;) {
        std::string_view c = character(i);
        nextClosing[i] = c == AIPlaceholder::closing ? i : nextClosing[i + 1];
        nextWhitespace[i] = startsWithWhitespace(c) ? i : nextWhitespace[i + 1];
        bool mark = c.find_first_of(AILinkScanner::linkTargetMarks) != std::string_view::npos;
        nextTargetMark[i] = mark ? i : nextTargetMark[i + 1];
    }
    const bool everywhere = policy.restoresEverywhere();
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < count) {
        std::string_view c = character(i);
        std::size_t closing = c == AIPlaceholder::opening ? nextClosing[i + 1] : count;
        if (closing == count) {
            out.append(c);
            scanner.consume(c);
            ++i;
            continue;
        }
        std::string_view candidate = text.substr(bounds[i], bounds[closing + 1] - bounds[i]);
        auto original = originals_.find(candidate);
        bool restores = false;
        if (original != originals_.end()) {
            if (everywhere) {
                restores = true;
            } else {
                std::size_t runEnd = nextWhitespace[closing + 1];
                bool terminated = runEnd < count;
                std::string_view run = text.substr(bounds[closing + 1], bounds[runEnd] - bounds[closing + 1]);
                bool runIsTarget = nextTargetMark[closing + 1] < runEnd || AILinkScanner::beginsLikeHostName(run);
                restores = (terminated || final) && scanner.isClear() &&
                           !AILinkScanner::tokenLooksLikeLink(scanner.token()) && !runIsTarget;
            }
        }
        out.append(restores ? std::string_view(original->second) : candidate);
        for (std::size_t j = i; j <= closing; ++j) scanner.consume(character(j));
        i = closing + 1;
    }
    return out;
}

std::string AIReidentificationMap::reidentify(std::string_view text, std::string_view after,
                                              const AIReidentificationPolicy& policy) const {
    if (isEmpty() || text.find(AIPlaceholder::opening) == std::string_view::npos) return std::string(text);
    AILinkScanner scanner;
    scanner.consumeAll(after);
    return restore(text, scanner, policy, true);
}

std::string AIReidentificationMap::description() const {
    return "AIReidentificationMap(count: " + std::to_string(count()) + ", <redacted>)";
}

std::size_t AIReidentificationMap::hashValue() const {
    std::size_t hash = 0;
    auto mix = [&](std::string_view text) { hash = hash * 1'000'003u ^ std::hash<std::string_view>()(text); };
    for (const auto& [key, value] : originals_) mix(key), mix(value);
    for (const auto& [key, value] : placeholders_) mix(key), mix(value);
    for (const auto& [key, value] : counters_) mix(key), mix(std::to_string(value));
    return hash;
}

}  // namespace VarekAICore
