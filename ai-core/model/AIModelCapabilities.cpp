/*
 * Gives capability support its text form, defines the known capability names and hashes a model's
 * capabilities. The hash covers the same fields as the defaulted equality, so equal values hash
 * alike; a field added to the struct should be mixed in as well.
 */
#include "ai-core/model/AIModelCapabilities.h"

#include <functional>

namespace VarekAICore {

std::string_view rawValue(AICapabilitySupport support) {
    switch (support) {
        case AICapabilitySupport::supported:
            return "supported";
        case AICapabilitySupport::unsupported:
            return "unsupported";
        case AICapabilitySupport::unknown:
            break;
    }
    return "unknown";
}

// Goes through rawValue for the comparison so the two directions cannot disagree. A new enum case
// must be added to this list, or its text will not be read back.
std::optional<AICapabilitySupport> capabilitySupport(std::string_view raw) {
    for (auto support : {AICapabilitySupport::supported, AICapabilitySupport::unsupported,
                         AICapabilitySupport::unknown})
        if (rawValue(support) == raw) return support;
    return std::nullopt;
}

const AICapability AICapability::logicalHistory{"logical-history"};
const AICapability AICapability::conversationClosure{"conversation-closure"};
const AICapability AICapability::sessionReuse{"session-reuse"};
const AICapability AICapability::toolCalls{"tool-calls"};
const AICapability AICapability::structuredOutput{"structured-output"};
const AICapability AICapability::incrementalOutput{"incremental-output"};
const AICapability AICapability::reasoningEffort{"reasoning-effort"};
const AICapability AICapability::providerContinuation{"provider-continuation"};
const AICapability AICapability::contextSize{"context-size"};
const AICapability AICapability::exactTokenCounting{"exact-token-counting"};
const AICapability AICapability::renderedTokenInspection{"rendered-token-inspection"};
const AICapability AICapability::physicalCacheObservation{"physical-cache-observation"};
const AICapability AICapability::branching{"branching"};
const AICapability AICapability::persistence{"persistence"};
const AICapability AICapability::confirmedRemoteCancellation{"confirmed-remote-cancellation"};
const AICapability AICapability::memoryReservation{"memory-reservation"};

std::size_t AIModelCapabilities::hashValue() const {
    std::size_t seed = std::hash<std::string>()(provider.rawValue);
    auto mix = [&seed](std::size_t value) {
        // The shifted seed makes the result depend on order, so the same text in modelIdentifier
        // or in protocolName generally hashes differently.
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    for (const auto* field : {&modelIdentifier, &protocolName, &runtimeVersion}) {
        // Presence is mixed in first, which sets an absent field apart from one holding an empty
        // string.
        mix(field->has_value());
        if (*field) mix(std::hash<std::string>()(**field));
    }
    // std::map walks in key order, so the hash does not depend on the order of insertion.
    for (const auto* map : {&adapter, &runtime}) {
        // The size marks where each map begins, so one entry in adapter and the same entry in
        // runtime feed different sequences: 1, entry, 0 against 0, 1, entry.
        mix(map->size());
        for (const auto& [capability, support] : *map) {
            mix(std::hash<std::string>()(capability.rawValue));
            // A stored unknown is mixed in although lookups treat it like a missing entry;
            // equality tells the two apart as well.
            mix(static_cast<std::size_t>(support));
        }
    }
    return seed;
}

}  // namespace VarekAICore
