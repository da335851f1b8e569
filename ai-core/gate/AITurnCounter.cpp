/*
 * Increments one function-local counter under its lock, so concurrent callers get different
 * numbers.
 */
#include "ai-core/gate/AITurnCounter.h"

#include "ai-core/runtime/AILocked.h"

namespace VarekAICore::AITurnCounter {

AITurnID next() {
    static AILocked<std::uint64_t> counter{0};
    return AITurnID{counter.withLock([](std::uint64_t& value) { return ++value; })};
}

}  // namespace VarekAICore::AITurnCounter
