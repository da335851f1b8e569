#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ai-core/consent/AIConsentStore.h"
#include "platform/defaults/UserDefaults.h"

namespace VarekAICore {

// Consent records kept as one data value (a JSON array, AIConsentRecordArray) under a key of the
// user defaults, so a person's consent survives restarts. Nothing is cached: every operation
// reads and decodes the whole value, every change writes it whole. A value that cannot be read
// (not data, or not a valid array) counts as no consent for lookups and listings, and makes
// grants and revocations fail with AIError policy-denied without writing, so it is never
// overwritten through the store.
// Every instance in the process serialises on one lock, so concurrent changes in one process
// never lose each other; another process writing the same key is not guarded against.
class UserDefaultsAIConsentStore final : public AIConsentStore {
  public:
    UserDefaultsAIConsentStore(std::shared_ptr<OmbryDefaults::UserDefaults> defaults,
                               std::string key);

    const std::shared_ptr<OmbryDefaults::UserDefaults>& defaults() const { return defaults_; }
    const std::string& key() const { return key_; }

    OmbryAsync::Awaitable<std::optional<AIConsentRecord>> record(AIFeatureID feature,
                                                                 AIProviderID provider) override;
    OmbryAsync::Awaitable<void> save(AIConsentRecord record) override;
    OmbryAsync::Awaitable<void> revoke(AIFeatureID feature, AIProviderID provider,
                                       AIDate at) override;
    OmbryAsync::Awaitable<std::vector<AIConsentRecord>> allRecords() override;

  private:
    using Records = std::map<std::string, AIConsentRecord>;
    // The stored records by key (a later duplicate wins); nothing when the value is unreadable.
    std::optional<Records> loadRecords() const;
    // Writes the records in ascending key order.
    void persist(const Records& records) const;
    // Reads, hands the records to change and writes them when it returns true; fails with
    // policy-denied when the value is unreadable.
    template <typename Change>
    void modify(Change&& change) const;

    std::shared_ptr<OmbryDefaults::UserDefaults> defaults_;
    std::string key_;
};

}  // namespace VarekAICore
