#include "ai-core/redaction/AIStreamingReidentifier.h"

#include <utility>
#include <vector>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/redaction/AIPlaceholder.h"

namespace VarekAICore {

namespace {

// The length of a UTF-8 sequence that the text's last bytes begin but do not finish, else 0.
std::size_t unfinishedSequenceLength(std::string_view text) {
    constexpr std::size_t longestSequence = 4;
    for (std::size_t back = 1; back < longestSequence && back <= text.size(); ++back) {
        auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        std::size_t needed = byte >= 0xF0 && byte <= 0xF4  ? 4
                             : byte >= 0xE0 && byte < 0xF0 ? 3
                             : byte >= 0xC2 && byte < 0xE0 ? 2
                                                           : 1;
        return needed > back ? back : 0;
    }
    return 0;
}

}  // namespace

std::string AIStreamingReidentifier::emitAll(std::string text) {
    return map_.restore(text, scanner_, policy_, false);
}

std::string AIStreamingReidentifier::feed(std::string_view piece) {
    pending_.append(piece);
    // A scalar split between pieces waits for its remaining bytes, and a final carriage return
    // for a line feed that would make the two one character.
    std::size_t unfinished = unfinishedSequenceLength(pending_);
    if (unfinished == 0 && pending_.ends_with('\r')) unfinished = 1;
    std::string held = pending_.substr(pending_.size() - unfinished);
    std::string text = pending_.substr(0, pending_.size() - unfinished);
    pending_ = std::move(held);
    if (text.find(AIPlaceholder::opening) == std::string::npos) return emitAll(std::move(text));

    const std::vector<std::size_t> bounds = graphemeBoundaries(text);
    const std::size_t count = bounds.size() - 1;
    auto character = [&](std::size_t i) {
        return std::string_view(text).substr(bounds[i], bounds[i + 1] - bounds[i]);
    };
    std::size_t last = count;
    for (std::size_t i = count; i-- > 0;) {
        if (character(i) == AIPlaceholder::opening) {
            last = i;
            break;
        }
    }
    // The bracket may sit inside a larger character (a combining mark after it): no tail then.
    if (last == count) return emitAll(std::move(text));
    std::size_t limit = unclosedTailLimit;
    for (std::size_t i = last + 1; i < count; ++i) {
        if (character(i) != AIPlaceholder::closing) continue;
        limit = closedTailLimit;
        for (std::size_t j = i + 1; j < count; ++j)
            if (startsWithWhitespace(character(j))) return emitAll(std::move(text));
        break;
    }
    if (count - last >= limit) return emitAll(std::move(text));
    std::string head = text.substr(0, bounds[last]);
    pending_ = text.substr(bounds[last]) + pending_;
    return head.empty() ? std::string() : map_.restore(head, scanner_, policy_, true);
}

std::string AIStreamingReidentifier::finish() {
    return map_.restore(std::exchange(pending_, std::string()), scanner_, policy_, true);
}

}  // namespace VarekAICore
