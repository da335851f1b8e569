#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "ai-core/redaction/AILinkScanner.h"
#include "ai-core/redaction/AIReidentificationPolicy.h"

namespace VarekAICore {

// The placeholders issued while the texts of one request were redacted, with their originals,
// and the re-identification of a model's answer from them. The description never shows an
// original or a placeholder.
// Invariant: the map only grows; a placeholder once issued keeps its original, and numbers
// count from 1 per label.
class AIReidentificationMap final {
  public:
    using Strings = std::map<std::string, std::string, std::less<>>;

    bool isEmpty() const { return originals_.empty(); }
    std::size_t count() const { return originals_.size(); }
    // Placeholder to original as it was written.
    const Strings& originals() const { return originals_; }
    // Label + U+0000 + original to placeholder.
    const Strings& placeholders() const { return placeholders_; }
    // Label to the last number issued.
    const std::map<std::string, std::size_t, std::less<>>& counters() const { return counters_; }

    // The placeholder for the original under the label: the one issued before for the same pair,
    // else the label's next number. The label is not checked.
    std::string placeholder(std::string_view original, std::string_view label);

    // One chunk of an answer with originals put back where the policy allows, the scanner carried
    // along (it sees placeholders as placeholder text). final: the end of the chunk ends a run of
    // non-whitespace. Linear in the chunk's length.
    std::string restore(std::string_view text, AILinkScanner& scanner,
                        const AIReidentificationPolicy& policy, bool final) const;

    // The whole answer, after the preceding text, with a new scanner; unchanged when the map is
    // empty or the text holds no "⟦".
    std::string reidentify(std::string_view text, std::string_view after,
                           const AIReidentificationPolicy& policy) const;

    // "AIReidentificationMap(count: " + count + ", <redacted>)".
    std::string description() const;

    bool operator==(const AIReidentificationMap&) const = default;
    std::size_t hashValue() const;

  private:
    Strings originals_;
    Strings placeholders_;
    std::map<std::string, std::size_t, std::less<>> counters_;
};

inline std::ostream& operator<<(std::ostream& out, const AIReidentificationMap& map) {
    return out << map.description();
}

}  // namespace VarekAICore

template <>
struct std::hash<VarekAICore::AIReidentificationMap> {
    std::size_t operator()(const VarekAICore::AIReidentificationMap& map) const noexcept {
        return map.hashValue();
    }
};
