/*
 * Keeps consent records in a map behind one lock, keyed by feature and provider. Each operation
 * does its map work in a single locked step with no suspension inside, and hands out copies, so
 * callers never hold a reference into the map.
 */
#include "ai-core/consent/InMemoryAIConsentStore.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;
using Records = std::map<std::string, AIConsentRecord>;

InMemoryAIConsentStore::InMemoryAIConsentStore(const std::vector<AIConsentRecord>& records) {
    records_.withLock([&](Records& held) {
        for (const AIConsentRecord& record : records)
            held.insert_or_assign(record.recordKey(), record);
    });
}

Awaitable<std::optional<AIConsentRecord>> InMemoryAIConsentStore::record(AIFeatureID feature,
                                                                         AIProviderID provider) {
    co_return records_.withLock([&](const Records& held) -> std::optional<AIConsentRecord> {
        auto found = held.find(AIConsentRecord::recordKey(feature, provider));
        if (found == held.end()) return std::nullopt;
        return found->second;
    });
}

Awaitable<void> InMemoryAIConsentStore::save(AIConsentRecord record) {
    // insert_or_assign moves the record only after recordKey() has been evaluated, so the key is
    // built from intact fields.
    records_.withLock(
        [&](Records& held) { held.insert_or_assign(record.recordKey(), std::move(record)); });
    co_return;
}

Awaitable<void> InMemoryAIConsentStore::revoke(AIFeatureID feature, AIProviderID provider,
                                               AIDate at) {
    records_.withLock([&](Records& held) {
        auto found = held.find(AIConsentRecord::recordKey(feature, provider));
        if (found != held.end()) markRevoked(found->second, at);
    });
    co_return;
}

Awaitable<std::vector<AIConsentRecord>> InMemoryAIConsentStore::allRecords() {
    std::vector<AIConsentRecord> records = records_.withLock([](const Records& held) {
        std::vector<AIConsentRecord> out;
        for (const auto& entry : held) out.push_back(entry.second);
        return out;
    });
    // The map orders by joined key, which puts "ab|x" before "a|x" because '|' sorts after
    // letters; sorting the copy puts feature "a" first, and needs no lock.
    sortForListing(records);
    co_return records;
}

}  // namespace VarekAICore
