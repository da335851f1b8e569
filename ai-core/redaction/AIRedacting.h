#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "ai-core/redaction/AIReidentificationMap.h"

namespace VarekAICore {

// A redactor: replaces the personal data in a text by placeholders, recording each original in
// the caller's map. Implementations are immutable and shared between threads.
class AIRedacting {
  public:
    virtual ~AIRedacting() = default;

    // The redacted text; the map is changed in place. Fails only with AIError provider
    // "bad-request" when the text could not be searched completely (a matching time limit ran
    // out): a text that was not fully redacted is never returned.
    virtual std::string redact(std::string_view text, AIReidentificationMap& map) const = 0;

    // Redacts with a new empty map and returns both.
    std::pair<std::string, AIReidentificationMap> redact(std::string_view text) const {
        AIReidentificationMap map;
        std::string redacted = redact(text, map);
        return {std::move(redacted), std::move(map)};
    }
};

}  // namespace VarekAICore
