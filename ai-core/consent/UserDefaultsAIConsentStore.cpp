/*
 * Keeps the consent records as one encoded value under a defaults key. Each operation loads and
 * decodes the whole value under a lock shared by the process; changes go through modify, which
 * writes the whole value back. A value that cannot be decoded counts as no consent when reading,
 * but stops a change with an error, so it is not overwritten.
 */
#include "ai-core/consent/UserDefaultsAIConsentStore.h"

#include "ai-core/consent/AIConsentRecordArray.h"
#include "ai-core/errors/AIError.h"
#include "common/Locked.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;

namespace {

// The one lock of every user-defaults consent store in the process.
OmbryCommon::Locked<>& consentStoreLock() {
    // Two stores may use the same defaults and key, so a lock per object would let one store's
    // write erase the other's.
    static OmbryCommon::Locked<> lock;
    return lock;
}

template <typename Body>
decltype(auto) underConsentLock(Body&& body) {
    return consentStoreLock().withLock([&](std::monostate&) -> decltype(auto) { return body(); });
}

}  // namespace

UserDefaultsAIConsentStore::UserDefaultsAIConsentStore(
    std::shared_ptr<OmbryDefaults::UserDefaults> defaults, std::string key)
    : defaults_(std::move(defaults)), key_(std::move(key)) {}

// An absent key is an empty store, while nullopt means that a value exists but is not data or does
// not decode; callers must keep these apart. The caller holds the lock.
std::optional<UserDefaultsAIConsentStore::Records> UserDefaultsAIConsentStore::loadRecords() const {
    if (!defaults_->object(key_)) return Records{};
    std::optional<OmbryDefaults::UserDefaults::Data> data = defaults_->data(key_);
    if (!data) return std::nullopt;
    // The view points into data, which must stay alive until decode returns.
    const std::string_view text(reinterpret_cast<const char*>(data->bytes.data()),
                                data->bytes.size());
    auto decoded = AIConsentRecordArray::decode(text);
    if (!decoded) return std::nullopt;
    Records records;
    for (AIConsentRecord& record : *decoded) {
        std::string recordKey = record.recordKey();
        // If the array holds a pair twice, the later record wins.
        records.insert_or_assign(std::move(recordKey), std::move(record));
    }
    return records;
}

void UserDefaultsAIConsentStore::persist(const Records& records) const {
    std::vector<AIConsentRecord> ordered;
    for (const auto& entry : records) ordered.push_back(entry.second);
    // Encoding finishes before set is called, so a non-finite date throws and leaves the stored
    // value as it was.
    const std::string text = AIConsentRecordArray::encode(ordered);
    defaults_->set(key_, OmbryDefaults::UserDefaults::Data{{text.begin(), text.end()}});
}

template <typename Change>
void UserDefaultsAIConsentStore::modify(Change&& change) const {
    underConsentLock([&] {
        std::optional<Records> records = loadRecords();
        if (!records) throw AIError::policyDenied();
        // The change returns whether to write; revoke returns false for a missing pair, so nothing
        // is stored then.
        if (change(*records)) persist(*records);
    });
}

Awaitable<std::optional<AIConsentRecord>> UserDefaultsAIConsentStore::record(
    AIFeatureID feature, AIProviderID provider) {
    co_return underConsentLock([&]() -> std::optional<AIConsentRecord> {
        std::optional<Records> records = loadRecords();
        if (!records) return std::nullopt;
        auto found = records->find(AIConsentRecord::recordKey(feature, provider));
        if (found == records->end()) return std::nullopt;
        return found->second;
    });
}

Awaitable<void> UserDefaultsAIConsentStore::save(AIConsentRecord record) {
    modify([&](Records& records) {
        records.insert_or_assign(record.recordKey(), record);
        return true;
    });
    co_return;
}

Awaitable<void> UserDefaultsAIConsentStore::revoke(AIFeatureID feature, AIProviderID provider,
                                                   AIDate at) {
    modify([&](Records& records) {
        auto found = records.find(AIConsentRecord::recordKey(feature, provider));
        if (found == records.end()) return false;
        markRevoked(found->second, at);
        return true;
    });
    co_return;
}

Awaitable<std::vector<AIConsentRecord>> UserDefaultsAIConsentStore::allRecords() {
    std::vector<AIConsentRecord> out = underConsentLock([&] {
        std::vector<AIConsentRecord> listed;
        if (std::optional<Records> records = loadRecords())
            for (const auto& entry : *records) listed.push_back(entry.second);
        return listed;
    });
    // Sorted on the copy, after the lock is released; an unreadable value gives an empty list.
    sortForListing(out);
    co_return out;
}

}  // namespace VarekAICore
