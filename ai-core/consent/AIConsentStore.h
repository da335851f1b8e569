#pragma once

#include <optional>
#include <vector>

#include "ai-core/consent/AIConsentRecord.h"
#include "platform/async/Async.h"

namespace VarekAICore {

// Where consent records are kept: at most one record per feature and provider. Records are never
// deleted: a revocation marks one, a later grant replaces it. Shared (std::shared_ptr) and used
// from any task.
class AIConsentStore {
  public:
    virtual ~AIConsentStore() = default;

    // The record of the pair, revoked or not; nothing when there is none.
    virtual OmbryAsync::Awaitable<std::optional<AIConsentRecord>> record(AIFeatureID feature,
                                                                         AIProviderID provider) = 0;
    // Stores the record under its key, replacing any record there.
    virtual OmbryAsync::Awaitable<void> save(AIConsentRecord record) = 0;
    // Marks the pair's record revoked at the date unless it already is; no record, no change.
    virtual OmbryAsync::Awaitable<void> revoke(AIFeatureID feature, AIProviderID provider,
                                               AIDate at) = 0;
    // Every record, revoked ones included, by feature and then provider.
    virtual OmbryAsync::Awaitable<std::vector<AIConsentRecord>> allRecords() = 0;

    // Revokes every unrevoked record in listing order; the first failure ends the walk and is
    // thrown on, the revocations made before it stand.
    OmbryAsync::Awaitable<void> revokeAll(AIDate at);

  protected:
    // Sorts by feature, then provider.
    static void sortForListing(std::vector<AIConsentRecord>& records);
    // The revocation rule both stores share: an existing revocation date stays.
    static void markRevoked(AIConsentRecord& record, AIDate at) {
        if (!record.revokedAt) record.revokedAt = at;
    }
};

}  // namespace VarekAICore
