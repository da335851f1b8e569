/*
 * Decides whether a generation request fits a context window by counting the tokens of its texts
 * and adding room for the output and a margin. admit() gathers the texts, sends each through
 * cachedCount(), and returns the required and available tokens or throws an AIError. Counts are
 * cached under a keyed digest of the text, in state that copies of a budget share.
 */
#include "ai-core/budget/AITokenBudget.h"

#include <cmath>
#include <stdexcept>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/tools/AIToolCallChecks.h"
#include "platform/crypto/HmacSha256.h"
#include "platform/crypto/SecretBytes.h"
#include "platform/crypto/SystemRandom.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;

// NaN, infinities and ratios below 1 become 3.0, so the division in estimate() never meets zero.
AIEstimatedTokenCounter::AIEstimatedTokenCounter(double charactersPerToken)
    : charactersPerToken_(
          std::isfinite(charactersPerToken) && charactersPerToken >= 1 ? charactersPerToken : 3.0) {
}

std::int64_t AIEstimatedTokenCounter::estimate(std::string_view text) const {
    if (text.empty()) return 0;
    double scalars = static_cast<double>(scalarCount(text));
    // Ten scalars at 3.0 per token give ceil(3.33) + 1 = 5.
    return static_cast<std::int64_t>(std::ceil(scalars / charactersPerToken_)) + 1;
}

Awaitable<std::int64_t> AIEstimatedTokenCounter::count(std::string text) {
    co_return estimate(text);
}

// The cache and its key, shared by copies of a budget.
struct AITokenBudget::Shared {
    Shared() {
        if (OmbryCrypto::SystemRandom::fill(key) != 0)
            throw std::runtime_error("no random bytes for the token cache key");
    }
    ~Shared() { OmbryCrypto::cleanse(key.data(), key.size()); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    Digest digest(std::string_view text) const {
        auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return OmbryCrypto::HmacSha256::code(key, bytes);
    }

    std::array<std::uint8_t, 32> key{};
    AILocked<CacheState> cache;
};

// Negative settings become 0, so they cannot lower the requirement admit() computes.
AITokenBudget::AITokenBudget(std::shared_ptr<AITokenCounter> counter,
                             std::int64_t reservedOutputTokens, std::int64_t safetyMarginTokens)
    : counter_(std::move(counter)),
      reservedOutputTokens_(std::max<std::int64_t>(reservedOutputTokens, 0)),
      safetyMarginTokens_(std::max<std::int64_t>(safetyMarginTokens, 0)),
      shared_(std::make_shared<Shared>()) {}

void AITokenBudget::resetCache() const {
    shared_->cache.withLock([](CacheState& cache) {
        // A count already running when the cache is cleared sees the changed generation and does
        // not store its result.
        ++cache.generation;
        cache.counts.clear();
    });
}

std::size_t AITokenBudget::cachedEntryCount() const {
    return shared_->cache.withLock([](CacheState& cache) { return cache.counts.size(); });
}

Awaitable<std::int64_t> AITokenBudget::cachedCount(std::string text) const {
    if (text.empty()) co_return 0;
    // Longer texts are neither hashed nor cached, so they are counted anew each time.
    if (text.size() > maximumCachedTextBytes) {
        auto counting = counter_->count(std::move(text));
        co_return co_await std::move(counting);
    }
    Digest key = shared_->digest(text);
    // The generation is read under the same lock as the lookup. The lock is released before the
    // counter is awaited, so two callers may count the same text at once; both then store under
    // the same key.
    auto [generation, hit] = shared_->cache.withLock([&](CacheState& cache) {
        auto it = cache.counts.find(key);
        return std::pair(cache.generation,
                         it == cache.counts.end() ? std::optional<std::int64_t>() : it->second);
    });
    if (hit) co_return *hit;
    auto counting = counter_->count(std::move(text));
    std::int64_t count = co_await std::move(counting);
    // A negative count means failure and is not cached, so the next call asks the counter again.
    if (count < 0) co_return -1;
    shared_->cache.withLock([&](CacheState& cache) {
        if (cache.generation != generation) return;
        // A full cache is emptied whole, which bounds it without tracking the age of entries.
        if (cache.counts.size() >= maximumCacheEntries) cache.counts.clear();
        cache.counts[key] = count;
    });
    co_return count;
}

Awaitable<AITokenAdmission> AITokenBudget::admit(AIGenerationRequest request,
                                                 std::optional<std::int64_t> contextSize) const {
    AIToolCallChecks::validateRequestToolCalls(request);
    if (!contextSize || *contextSize <= 0) throw AIError::contextLimit(std::nullopt, std::nullopt);

    std::vector<std::string> texts;
    texts.push_back(request.instructions.value_or(""));
    for (const auto& message : request.messages) {
        texts.push_back(message.content);
        // All calls of a message form one text; without calls it is empty and counts as 0.
        std::string calls;
        for (const auto& call : message.toolCalls) calls += call.name + call.argumentsJSON();
        texts.push_back(std::move(calls));
    }
    for (const auto& tool : request.tools)
        texts.push_back(tool.name + tool.description + tool.parameters.jsonText());
    if (request.responseFormat) texts.push_back(request.responseFormat->schema().jsonText());

    std::int64_t sum = 0;
    bool stopped = false;
    std::exception_ptr failure;
    try {
        for (auto& text : texts) {
            auto counting = cachedCount(std::move(text));
            std::int64_t count = co_await std::move(counting);
            // On overflow the builtin leaves a wrapped value in sum, so stopped must end the
            // admission before sum is used.
            if (count < 0 || __builtin_add_overflow(sum, count, &sum)) {
                stopped = true;
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A cancellation while counting is reported as such; any other failure of the counter
        // is not passed on.
        if (AIError::normalizing(failure) == AIError::cancelled()) throw AIError::cancelled();
        throw AIError::contextLimit(contextSize, std::nullopt);
    }
    if (stopped) throw AIError::contextLimit(contextSize, std::nullopt);

    // The larger of the two limits counts, not their sum: 1000 reserved and 4000 requested give
    // 4000, and a smaller request does not lower the reserve.
    std::int64_t reserve = reservedOutputTokens_;
    if (request.maximumResponseTokens && *request.maximumResponseTokens > reserve)
        reserve = *request.maximumResponseTokens;
    std::int64_t overhead = 0;
    std::int64_t required = 0;
    if (__builtin_add_overflow(reserve, safetyMarginTokens_, &overhead) ||
        __builtin_add_overflow(sum, overhead, &required))
        throw AIError::contextLimit(contextSize, std::nullopt);
    // An exact fit is admitted: 3000 counted, 1000 reserved and a margin of 96 need 4096, which
    // passes for a context of 4096 and fails for 4095.
    if (required > *contextSize) throw AIError::contextLimit(contextSize, required);
    co_return AITokenAdmission{required, *contextSize};
}

}  // namespace VarekAICore
