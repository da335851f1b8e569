/*
 * Decides whether a stored consent covers a request, and turns records into JSON, back from it,
 * and into hash values. Writing goes through small helpers that append to one string and place
 * commas by looking at its last character, so the object must be opened first. Reading builds the
 * record through its constructor and then adds the revocation date, which the constructor leaves
 * empty. The hash covers the fields that equality compares.
 */
#include "ai-core/consent/AIConsentRecord.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

#include "ai-core/base/AIDecodingError.h"
#include "ai-core/base/UnicodeText.h"
#include "ai-core/consent/AIConsentEncodingError.h"

namespace VarekAICore {

namespace {

// JSON has no form for infinity or NaN, so these throw before the number is appended. to_chars
// writes the shortest text that reads back as the same double, at most 24 characters, and adds no
// terminating null, hence the append up to written.ptr.
void appendDate(std::string& out, AIDate date) {
    if (!std::isfinite(date.secondsSinceReferenceDate))
        throw AIConsentEncodingError(AIConsentEncodingError::Case::nonFiniteDate);
    char buffer[32];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, date.secondsSinceReferenceDate);
    out.append(buffer, written.ptr);
}

void appendInteger(std::string& out, std::int64_t value) {
    char buffer[24];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

void appendMember(std::string& out, const char* key) {
    // No value that appendJSON writes ends in '{', so that character means this is the first
    // member.
    if (out.back() != '{') out += ',';
    appendJSONString(out, key);
    out += ':';
}

template <typename T>
T identifier(const nlohmann::json& object, const char* key) {
    return JSONRead::required(object, key).get<T>();
}

}  // namespace

AIConsentRecord::AIConsentRecord(AIFeatureID feature, AIProviderID provider, AITier tier,
                                 std::set<AIDataClass> dataClasses, std::int64_t policyVersion,
                                 AIDate grantedAt)
    : feature(std::move(feature)),
      provider(std::move(provider)),
      tier(std::move(tier)),
      dataClasses(std::move(dataClasses)),
      policyVersion(policyVersion),
      grantedAt(grantedAt) {}

bool AIConsentRecord::permits(const AIFeatureID& requestFeature,
                              const std::set<AIDataClass>& requestedClasses,
                              const AIProviderDescriptor& descriptor) const {
    // The order matters: a descriptor that needs no consent passes even with a revoked record, and
    // policyVersion() is dereferenced only after isRequired() held.
    if (!descriptor.consent.isRequired()) return true;
    if (isRevoked()) return false;
    if (feature != requestFeature || provider != descriptor.id || tier != descriptor.tier)
        return false;
    // Equality, not a minimum: consent under version 3 fails when 2 is required, as it does when 4
    // is.
    if (policyVersion != *descriptor.consent.policyVersion()) return false;
    if (requestedClasses.size() > dataClasses.size()) return false;
    // Both sets iterate in the same order, which std::includes needs; an empty request is covered
    // by any record that gets this far.
    return std::includes(dataClasses.begin(), dataClasses.end(), requestedClasses.begin(),
                         requestedClasses.end());
}

std::string AIConsentRecord::recordKey(const AIFeatureID& feature, const AIProviderID& provider) {
    return feature.rawValue + "|" + provider.rawValue;
}

// A bad date throws halfway and leaves the text written so far in out.
void AIConsentRecord::appendJSON(std::string& out) const {
    out += '{';
    appendMember(out, "dataClasses");
    out += '[';
    for (const AIDataClass& dataClass : dataClasses) {
        if (out.back() != '[') out += ',';
        appendJSONString(out, dataClass.rawValue);
    }
    out += ']';
    appendMember(out, "feature");
    appendJSONString(out, feature.rawValue);
    appendMember(out, "grantedAt");
    appendDate(out, grantedAt);
    appendMember(out, "policyVersion");
    appendInteger(out, policyVersion);
    appendMember(out, "provider");
    appendJSONString(out, provider.rawValue);
    if (revokedAt) {
        appendMember(out, "revokedAt");
        appendDate(out, *revokedAt);
    }
    appendMember(out, "tier");
    appendJSONString(out, tier.rawValue);
    out += '}';
}

AIConsentRecord AIConsentRecord::fromJSON(const nlohmann::json& json) {
    const nlohmann::json& object = JSONRead::object(json, "AIConsentRecord");
    auto feature = identifier<AIFeatureID>(object, "feature");
    auto provider = identifier<AIProviderID>(object, "provider");
    AITier tier(JSONRead::string(JSONRead::required(object, "tier")));
    // A class listed twice in the array collapses to one entry.
    std::set<AIDataClass> dataClasses;
    for (const nlohmann::json& entry : JSONRead::array(JSONRead::required(object, "dataClasses")))
        dataClasses.insert(entry.get<AIDataClass>());
    const std::int64_t policyVersion =
        JSONRead::integer(JSONRead::required(object, "policyVersion"));
    const AIDate grantedAt{JSONRead::number(JSONRead::required(object, "grantedAt"))};
    AIConsentRecord record(std::move(feature), std::move(provider), std::move(tier),
                           std::move(dataClasses), policyVersion, grantedAt);
    if (const nlohmann::json* revoked = JSONRead::optional(object, "revokedAt"))
        record.revokedAt = AIDate{JSONRead::number(*revoked)};
    return record;
}

}  // namespace VarekAICore

std::size_t std::hash<VarekAICore::AIConsentRecord>::operator()(
    const VarekAICore::AIConsentRecord& record) const noexcept {
    std::size_t seed = 0;
    // Each step folds the running seed into the next, so the order of calls counts; the set's
    // sorted order gives equal records equal hashes.
    auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<std::string>()(record.feature.rawValue));
    mix(std::hash<std::string>()(record.provider.rawValue));
    mix(std::hash<std::string>()(record.tier.rawValue));
    for (const auto& dataClass : record.dataClasses)
        mix(std::hash<std::string>()(dataClass.rawValue));
    mix(std::hash<std::int64_t>()(record.policyVersion));
    mix(std::hash<double>()(record.grantedAt.secondsSinceReferenceDate));
    // The added 1 keeps a revocation date whose hash is 0 apart from no revocation.
    mix(record.revokedAt ? std::hash<double>()(record.revokedAt->secondsSinceReferenceDate) + 1
                         : 0);
    return seed;
}
