/*
 * Walks a store's records to revoke them one by one through its own virtual operations, and puts
 * copied records in listing order.
 */
#include "ai-core/consent/AIConsentStore.h"

#include <algorithm>
#include <tuple>

namespace VarekAICore {

OmbryAsync::Awaitable<void> AIConsentStore::revokeAll(AIDate at) {
    auto listing = allRecords();
    // The walk runs over this list, so a pair first saved after the listing is not visited.
    std::vector<AIConsentRecord> records = co_await std::move(listing);
    for (const AIConsentRecord& record : records) {
        if (record.isRevoked()) continue;
        auto revoking = revoke(record.feature, record.provider, at);
        co_await std::move(revoking);
    }
}

void AIConsentStore::sortForListing(std::vector<AIConsentRecord>& records) {
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return std::tie(a.feature.rawValue, a.provider.rawValue) <
               std::tie(b.feature.rawValue, b.provider.rawValue);
    });
}

}  // namespace VarekAICore
