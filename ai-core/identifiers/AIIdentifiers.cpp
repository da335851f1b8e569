/*
 * Checks identifier text, lists the known tiers and gives the header's JSON templates their string
 * reading and their error.
 */
#include "ai-core/identifiers/AIIdentifiers.h"

#include "ai-core/base/AIDecodingError.h"

namespace VarekAICore {

bool isValidIdentifier(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    // Works on bytes, not characters: "é" in UTF-8 fails at its first byte. Unsigned bytes keep
    // values above 127 positive in the range tests.
    for (unsigned char byte : text) {
        bool allowed = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '.' || byte == '_' || byte == '-';
        if (!allowed) return false;
    }
    return true;
}

const std::vector<AITier>& AITier::all() {
    static const std::vector<AITier> tiers{onDevice, privateCloudCompute, localNetwork,
                                           thirdPartyCloud};
    return tiers;
}

std::string decodeIdentifierText(const nlohmann::json& json) {
    return JSONRead::string(json);
}

void failInvalidIdentifier(const char* description) {
    throw AIDecodingError(AIDecodingError::Kind::dataCorrupted, description);
}

}  // namespace VarekAICore
