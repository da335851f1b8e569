#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ai-core/redaction/AILinkScanner.h"
#include "ai-core/redaction/AIReidentificationMap.h"
#include "ai-core/redaction/AIReidentificationPolicy.h"

namespace VarekAICore {

// Re-identifies an answer that arrives in pieces: everything before the last "⟦" goes out at
// once; the tail from it is held back while it may still become a placeholder (unclosed) or while
// its surroundings are unknown (closed, no whitespace after it yet), so each placeholder is judged
// whole. The concatenation of every returned text is the whole re-identified answer.
// Invariant: between calls, pending holds at most one tail that begins with "⟦", shorter than
// unclosedTailLimit characters while unclosed and than closedTailLimit once closed, plus what the
// next piece may complete into one character: the first bytes of a UTF-8 sequence, or a carriage
// return (with a line feed it is one character, which does not end a line).
class AIStreamingReidentifier final {
  public:
    static constexpr std::size_t unclosedTailLimit = 65;
    static constexpr std::size_t closedTailLimit = 257;

    AIStreamingReidentifier(AIReidentificationMap map, AIReidentificationPolicy policy)
        : map_(std::move(map)), policy_(std::move(policy)) {}

    // The text that may be emitted now, possibly empty.
    std::string feed(std::string_view piece);
    // Everything still held back, re-identified; pending is empty afterwards.
    std::string finish();

    const AIReidentificationMap& map() const { return map_; }
    const AIReidentificationPolicy& policy() const { return policy_; }
    const std::string& pending() const { return pending_; }
    const AILinkScanner& scanner() const { return scanner_; }

  private:
    std::string emitAll(std::string text);

    AIReidentificationMap map_;
    AIReidentificationPolicy policy_;
    std::string pending_;
    AILinkScanner scanner_;
};

}  // namespace VarekAICore
