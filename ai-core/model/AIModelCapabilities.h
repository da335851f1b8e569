#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ai-core/base/StringRecord.h"
#include "ai-core/model/AIProviderDescriptor.h"

namespace VarekAICore {

// Whether a capability is there.
enum class AICapabilitySupport { supported, unsupported, unknown };

std::string_view rawValue(AICapabilitySupport support);
// The case with exactly this raw value, or nothing.
std::optional<AICapabilitySupport> capabilitySupport(std::string_view raw);

// An open name of something a model may support.
struct AICapability : StringRecord<AICapability> {
    using StringRecord::StringRecord;
    static const AICapability logicalHistory, conversationClosure, sessionReuse, toolCalls,
        structuredOutput, incrementalOutput, reasoningEffort, providerContinuation, contextSize,
        exactTokenCounting, renderedTokenInspection, physicalCacheObservation, branching,
        persistence, confirmedRemoteCancellation, memoryReservation;
};

// What a model supports, kept apart for its adapter and the runtime beneath it. A capability
// missing from a map counts as unknown there.
struct AIModelCapabilities {
    AIProviderID provider;
    std::optional<std::string> modelIdentifier;
    std::optional<std::string> protocolName;
    std::optional<std::string> runtimeVersion;
    std::map<AICapability, AICapabilitySupport> adapter;
    std::map<AICapability, AICapabilitySupport> runtime;

    AIModelCapabilities(const AIProviderDescriptor& descriptor,
                        std::optional<std::string> protocolName = std::nullopt,
                        std::optional<std::string> runtimeVersion = std::nullopt,
                        std::map<AICapability, AICapabilitySupport> adapter = {},
                        std::map<AICapability, AICapabilitySupport> runtime = {})
        : provider(descriptor.id),
          modelIdentifier(descriptor.modelIdentifier),
          protocolName(std::move(protocolName)),
          runtimeVersion(std::move(runtimeVersion)),
          adapter(std::move(adapter)),
          runtime(std::move(runtime)) {}

    bool operator==(const AIModelCapabilities&) const = default;
    std::size_t hashValue() const;

    AICapabilitySupport adapterSupport(const AICapability& capability) const {
        return lookup(adapter, capability);
    }
    AICapabilitySupport runtimeSupport(const AICapability& capability) const {
        return lookup(runtime, capability);
    }

  private:
    static AICapabilitySupport lookup(const std::map<AICapability, AICapabilitySupport>& map,
                                      const AICapability& capability) {
        auto it = map.find(capability);
        return it == map.end() ? AICapabilitySupport::unknown : it->second;
    }
};

}  // namespace VarekAICore
