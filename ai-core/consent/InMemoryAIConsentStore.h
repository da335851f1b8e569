#pragma once

#include <map>
#include <string>
#include <vector>

#include "ai-core/consent/AIConsentStore.h"
#include "ai-core/runtime/AILocked.h"

namespace VarekAICore {

// Consent records held in memory for the life of the object. Its operations run one at a time
// and never fail.
class InMemoryAIConsentStore final : public AIConsentStore {
  public:
    // A later record with the key of an earlier one replaces it.
    explicit InMemoryAIConsentStore(const std::vector<AIConsentRecord>& records = {});

    OmbryAsync::Awaitable<std::optional<AIConsentRecord>> record(AIFeatureID feature,
                                                                 AIProviderID provider) override;
    OmbryAsync::Awaitable<void> save(AIConsentRecord record) override;
    OmbryAsync::Awaitable<void> revoke(AIFeatureID feature, AIProviderID provider,
                                       AIDate at) override;
    OmbryAsync::Awaitable<std::vector<AIConsentRecord>> allRecords() override;

  private:
    AILocked<std::map<std::string, AIConsentRecord>> records_;
};

}  // namespace VarekAICore
