#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace VarekAICore {

// Wraps text that did not come from the person or the application in frames of markup carrying a
// per-call nonce and the text's source, so that a model reads it as quoted data: nothing inside a
// frame can close it or imitate one. Immutable; the nonce maker is called once per framing.
class AIUntrustedContentFramer final {
  public:
    using NonceMaker = std::function<std::string()>;

    // One text and the identifier of its source.
    struct Item {
        std::string sourceID;
        std::string text;
    };

    struct Framed {
        // The framed items joined by one line feed.
        std::string text;
        // The instruction for the model, naming this nonce.
        std::string instruction;
        std::string nonce;
        std::vector<std::string> sourceIDs;
        bool operator==(const Framed&) const = default;
        std::size_t hashValue() const;
    };

    static constexpr std::size_t minimumNonceLength = 8;
    static constexpr std::size_t maximumCleanSourceLength = 32;
    static constexpr std::int64_t largestMaximumSources = 4096;
    static constexpr std::int64_t largestMaximumBytes = 67'108'864;

    // Without a maker, the default one: three 32-bit values of the system random source, each as
    // eight lower-case hexadecimal digits.
    explicit AIUntrustedContentFramer(NonceMaker makeNonce = {});

    // The cleaning entry points: identifiers are cleaned, nothing fails.
    Framed frame(std::string_view text, std::string_view source) const;
    Framed frame(const std::vector<Item>& items) const;
    // The strict entry point: identifiers must pass isValidIdentifier and differ, the limits must
    // lie in 1...4096 sources and 1...67,108,864 UTF-8 bytes of text. Fails with AIError
    // "policy-denied" (limits, identifiers) or provider "request-too-large" (counts, sizes).
    Framed frame(const std::vector<Item>& items, std::int64_t maximumSources,
                 std::int64_t maximumBytes) const;

    static std::string defaultNonce();
    // Lower-cased; only a-z, 0-9, "_" and "-" kept; the first 32; "unknown" when none is left.
    static std::string cleanedSourceID(std::string_view source);
    // The text with control and format characters (tab and line feed excepted) removed, framing
    // tags defused and the nonce replaced by "[nonce]".
    static std::string cleanedText(std::string_view text, std::string_view nonce);

  private:
    Framed frameItems(const std::vector<Item>& items) const;
    std::string usableNonce() const;

    NonceMaker makeNonce_;
};

}  // namespace VarekAICore
