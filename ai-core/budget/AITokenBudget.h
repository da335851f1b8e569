#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ai-core/errors/AIError.h"
#include "ai-core/model/AIGenerationRequest.h"
#include "ai-core/runtime/AILocked.h"
#include "platform/async/Async.h"

namespace VarekAICore {

// Counts the tokens of a text.
class AITokenCounter {
  public:
    virtual ~AITokenCounter() = default;
    virtual OmbryAsync::Awaitable<std::int64_t> count(std::string text) = 0;
};

// The character-based estimate: ceil(scalars / charactersPerToken) + 1, and 0 for empty text.
class AIEstimatedTokenCounter final : public AITokenCounter {
  public:
    // A value below 1, not a number or infinite becomes 3.
    explicit AIEstimatedTokenCounter(double charactersPerToken = 3.0);
    double charactersPerToken() const { return charactersPerToken_; }
    std::int64_t estimate(std::string_view text) const;
    OmbryAsync::Awaitable<std::int64_t> count(std::string text) override;

  private:
    double charactersPerToken_;
};

struct AITokenAdmission {
    std::int64_t requiredTokens = 0;
    std::int64_t contextSize = 0;
    bool operator==(const AITokenAdmission&) const = default;
};

// Checks that a request fits a model's context: the counted texts, plus an answer reserve and a
// safety margin. Counts of texts up to 64 KiB are cached under an HMAC-SHA256 of the text with a
// random key made per budget (zeroed when the budget goes); copies share the cache and the key.
// Invariants: the cache holds at most 512 entries and never a counted text; the cache's lock is
// never held while the counter runs or a digest is computed.
class AITokenBudget final {
  public:
    static constexpr std::size_t maximumCacheEntries = 512;
    static constexpr std::size_t maximumCachedTextBytes = 65'536;

    AITokenBudget(std::shared_ptr<AITokenCounter> counter, std::int64_t reservedOutputTokens,
                  std::int64_t safetyMarginTokens);

    std::int64_t reservedOutputTokens() const { return reservedOutputTokens_; }
    std::int64_t safetyMarginTokens() const { return safetyMarginTokens_; }

    // Admits the request or fails with its tool-call check's error, AIError::cancelled() or a
    // context-limit error.
    OmbryAsync::Awaitable<AITokenAdmission> admit(AIGenerationRequest request,
                                                  std::optional<std::int64_t> contextSize) const;
    // Empties the cache and moves to the next generation, so counts in progress are not stored.
    void resetCache() const;

    std::size_t cachedEntryCount() const;

  private:
    using Digest = std::array<std::uint8_t, 32>;
    struct CacheState {
        std::uint64_t generation = 0;
        std::map<Digest, std::int64_t> counts;
    };
    struct Shared;

    OmbryAsync::Awaitable<std::int64_t> cachedCount(std::string text) const;

    std::shared_ptr<AITokenCounter> counter_;
    std::int64_t reservedOutputTokens_;
    std::int64_t safetyMarginTokens_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace VarekAICore
