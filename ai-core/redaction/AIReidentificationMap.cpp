/*
 * Issues numbered placeholders while texts are redacted and puts the originals back into a model's
 * answer. Two maps hold the pairs in both directions and a third the last number per label; they
 * change together when a new pair is issued. On the way back, restore decides for each placeholder
 * from the scanner's state before it and from the characters after it, so that originals stay out
 * of links unless the policy restores everywhere.
 */
#include "ai-core/redaction/AIReidentificationMap.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/redaction/AIPlaceholder.h"

namespace VarekAICore {

std::string AIReidentificationMap::placeholder(std::string_view original, std::string_view label) {
    std::string key;
    key.reserve(label.size() + 1 + original.size());
    // The separator keeps label and original apart: "A" with "BC" and "AB" with "C" would
    // otherwise share a key. One original under two labels gets two placeholders.
    key.append(label).push_back('\0');
    key.append(original);
    if (auto found = placeholders_.find(key); found != placeholders_.end()) return found->second;
    auto counter = counters_.find(label);
    if (counter == counters_.end()) counter = counters_.emplace(std::string(label), 0).first;
    // Incremented before use, so a label's first number is 1.
    std::size_t number = ++counter->second;
    std::string made;
    made.append(AIPlaceholder::opening).append(label).append("_").append(std::to_string(number));
    made.append(AIPlaceholder::closing);
    placeholders_.emplace(std::move(key), made);
    originals_.emplace(made, std::string(original));
    return made;
}

std::string AIReidentificationMap::restore(std::string_view text, AILinkScanner& scanner,
                                           const AIReidentificationPolicy& policy,
                                           bool final) const {
    if (text.empty()) return {};
    const std::vector<std::size_t> bounds = graphemeBoundaries(text);
    const std::size_t count = bounds.size() - 1;
    auto character = [&](std::size_t i) {
        return text.substr(bounds[i], bounds[i + 1] - bounds[i]);
    };
    // For each character, the next closing bracket, whitespace and link-target mark at or after
    // it, found once from the end, so that a text of many opening brackets stays linear. Indices
    // fit 32 bits: no text handed to a model comes near 4 GiB.
    struct Ahead {
        std::uint32_t closing, whitespace, targetMark;
    };
    const auto none = static_cast<std::uint32_t>(count);
    // The extra last entry means "nothing ahead", which lets the code read one past any character
    // without a bounds test.
    std::vector<Ahead> ahead(count + 1, Ahead{none, none, none});
    for (std::size_t i = count; i-- > 0;) {
        std::string_view c = character(i);
        const Ahead& next = ahead[i + 1];
        const auto here = static_cast<std::uint32_t>(i);
        ahead[i].closing = c == AIPlaceholder::closing ? here : next.closing;
        ahead[i].whitespace = startsWithWhitespace(c) ? here : next.whitespace;
        bool mark = c.find_first_of(AILinkScanner::linkTargetMarks) != std::string_view::npos;
        ahead[i].targetMark = mark ? here : next.targetMark;
    }
    const bool everywhere = policy.restoresEverywhere();
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < count) {
        std::string_view c = character(i);
        std::size_t closing = c == AIPlaceholder::opening ? ahead[i + 1].closing : count;
        // With no closing bracket left in this chunk the opening one is plain text, so a
        // placeholder has to lie whole within one call to be recognised.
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
                // The characters up to the next white space decide: "," after a placeholder allows
                // restoring, while "/x" or ".com" would make it part of an address and keeps the
                // placeholder.
                std::size_t runEnd = ahead[closing + 1].whitespace;
                bool terminated = runEnd < count;
                std::string_view run =
                    text.substr(bounds[closing + 1], bounds[runEnd] - bounds[closing + 1]);
                bool runIsTarget = ahead[closing + 1].targetMark < runEnd ||
                                   AILinkScanner::beginsLikeHostName(run);
                // If the chunk ends before white space and more may come, what follows is unknown,
                // so the placeholder stays. The scanner does not judge its unfinished token, hence
                // the separate test.
                restores = (terminated || final) && scanner.isClear() &&
                           !AILinkScanner::tokenLooksLikeLink(scanner.token()) && !runIsTarget;
            }
        }
        out.append(restores ? std::string_view(original->second) : candidate);
        // Fed after the decision, which concerns the position before the placeholder, and with the
        // placeholder even when the original was written, so an original's own characters cannot
        // affect later decisions.
        for (std::size_t j = i; j <= closing; ++j) scanner.consume(character(j));
        i = closing + 1;
    }
    return out;
}

std::string AIReidentificationMap::reidentify(std::string_view text, std::string_view after,
                                              const AIReidentificationPolicy& policy) const {
    if (isEmpty() || text.find(AIPlaceholder::opening) == std::string_view::npos)
        return std::string(text);
    AILinkScanner scanner;
    // The preceding text only sets the scanner's state, so a link opened there still counts; none
    // of it is returned.
    scanner.consumeAll(after);
    return restore(text, scanner, policy, true);
}

std::string AIReidentificationMap::description() const {
    return "AIReidentificationMap(count: " + std::to_string(count()) + ", <redacted>)";
}

std::size_t AIReidentificationMap::hashValue() const {
    std::size_t hash = 0;
    auto mix = [&](std::string_view text) {
        // Multiplying before the exclusive or makes the result depend on order. The maps iterate
        // in key order, so equal maps give equal hashes.
        hash = hash * 1'000'003u ^ std::hash<std::string_view>()(text);
    };
    for (const auto& [key, value] : originals_) mix(key), mix(value);
    for (const auto& [key, value] : placeholders_) mix(key), mix(value);
    for (const auto& [key, value] : counters_) mix(key), mix(std::to_string(value));
    return hash;
}

}  // namespace VarekAICore
