#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai-core/base/StringRecord.h"

namespace VarekAICore {

// The identifier rule: 1 to 64 bytes, each an ASCII letter, digit, ".", "_" or "-".
bool isValidIdentifier(std::string_view text);

// A record whose every value passes the identifier rule.
// Invariant: rawValue satisfies isValidIdentifier (the constants do as written).
template <typename Self>
struct ValidatedIdentifier : StringRecord<Self> {
    // The record holding exactly this text, or nothing when it breaks the rule.
    static std::optional<Self> validating(std::string text) {
        if (!isValidIdentifier(text)) return std::nullopt;
        Self made;
        made.rawValue = std::move(text);
        return made;
    }
};

// Names the feature on whose behalf a request is made.
struct AIFeatureID : ValidatedIdentifier<AIFeatureID> {
    static constexpr const char* invalidDescription = "invalid feature id";
};

// Names a model provider.
struct AIProviderID : ValidatedIdentifier<AIProviderID> {
    static constexpr const char* invalidDescription = "invalid provider id";
    static const AIProviderID appleOnDevice;
    static const AIProviderID applePrivateCloudCompute;
};

// Names a class of data a message, request or attachment may contain.
struct AIDataClass : ValidatedIdentifier<AIDataClass> {
    static constexpr const char* invalidDescription = "invalid data class";
    static const AIDataClass userText;
    static const AIDataClass userContent;
    static const AIDataClass personalIdentifiers;
    static const AIDataClass health;
    static const AIDataClass financial;
    static const AIDataClass location;
    static const AIDataClass personalCommunications;
    static const AIDataClass untrustedExternalContent;
    static const AIDataClass image;
    static const AIDataClass minorData;
    static const AIDataClass noUserData;
};

// Names where a provider's model runs; any text is a tier.
struct AITier : StringRecord<AITier> {
    using StringRecord::StringRecord;
    static const AITier onDevice;
    static const AITier privateCloudCompute;
    static const AITier localNetwork;
    static const AITier thirdPartyCloud;
    static const std::vector<AITier>& all();
    bool leavesDevice() const { return rawValue != "on-device"; }
};

// Builds an identifier constant known to pass the rule.
template <typename Self>
Self identifierConstant(const char* raw) {
    Self made;
    made.rawValue = raw;
    return made;
}

inline const AIProviderID AIProviderID::appleOnDevice =
    identifierConstant<AIProviderID>("apple.on-device");
inline const AIProviderID AIProviderID::applePrivateCloudCompute =
    identifierConstant<AIProviderID>("apple.private-cloud-compute");

inline const AIDataClass AIDataClass::userText = identifierConstant<AIDataClass>("user-text");
inline const AIDataClass AIDataClass::userContent = identifierConstant<AIDataClass>("user-content");
inline const AIDataClass AIDataClass::personalIdentifiers =
    identifierConstant<AIDataClass>("personal-identifiers");
inline const AIDataClass AIDataClass::health = identifierConstant<AIDataClass>("health");
inline const AIDataClass AIDataClass::financial = identifierConstant<AIDataClass>("financial");
inline const AIDataClass AIDataClass::location = identifierConstant<AIDataClass>("location");
inline const AIDataClass AIDataClass::personalCommunications =
    identifierConstant<AIDataClass>("personal-communications");
inline const AIDataClass AIDataClass::untrustedExternalContent =
    identifierConstant<AIDataClass>("untrusted-external-content");
inline const AIDataClass AIDataClass::image = identifierConstant<AIDataClass>("image");
inline const AIDataClass AIDataClass::minorData = identifierConstant<AIDataClass>("minor-data");
inline const AIDataClass AIDataClass::noUserData = identifierConstant<AIDataClass>("no-user-data");

inline const AITier AITier::onDevice{"on-device"};
inline const AITier AITier::privateCloudCompute{"private-cloud-compute"};
inline const AITier AITier::localNetwork{"local-network"};
inline const AITier AITier::thirdPartyCloud{"third-party-cloud"};

// JSON: each record is a bare string. The three checked records refuse a string that breaks the
// identifier rule with a data-corruption error carrying their description.
template <StringRecordType T>
void to_json(nlohmann::json& json, const T& value) {
    json = value.rawValue;
}

std::string decodeIdentifierText(const nlohmann::json& json);
[[noreturn]] void failInvalidIdentifier(const char* description);

template <StringRecordType T>
void from_json(const nlohmann::json& json, T& value) {
    std::string text = decodeIdentifierText(json);
    if constexpr (std::derived_from<T, ValidatedIdentifier<T>>) {
        auto made = T::validating(std::move(text));
        if (!made) failInvalidIdentifier(T::invalidDescription);
        value = std::move(*made);
    } else {
        value.rawValue = std::move(text);
    }
}

}  // namespace VarekAICore
