#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai-core/consent/AIDate.h"
#include "ai-core/model/AIProviderDescriptor.h"

namespace VarekAICore {

// The fixed sentences that tell a person AI is involved, in English and French, and the labels
// that mark generated content. Pure functions; nothing here fails.
struct AIDisclosure {
    struct Language {
        std::string rawValue;

        static const Language english;
        static const Language french;
        // "fr", then "en".
        static const std::vector<Language>& supported();

        // French for any locale identifier whose language code is "fr" in any case ("fr_CA.UTF-8",
        // "FR"); English for every other one, "C", "POSIX" and "" included.
        static Language forLocale(std::string_view localeIdentifier);

        friend bool operator==(const Language&, const Language&) = default;
    };

    struct Kind {
        std::string id;
        // Set only for the kind that names a provider.
        std::optional<std::string> providerName;

        static const Kind interacting;
        static const Kind generated;
        static const Kind assistedEdit;
        static const Kind onDevice;
        static const Kind privateCloudCompute;
        static const Kind inaccurate;
        // The name is kept as given; it is cleaned when a sentence is built.
        static Kind thirdParty(std::string providerName);

        friend bool operator==(const Kind&, const Kind&) = default;
        friend auto operator<=>(const Kind&, const Kind&) = default;
    };

    // Scalars of a provider name kept in a sentence.
    static constexpr std::size_t maximumProviderNameScalars = 80;

    // The sentence of the kind; an unknown id gives the "can make mistakes" sentence, and every
    // language but exactly "fr" gives English.
    static std::string text(const Kind& kind, const Language& language);
    // Where the provider processes a request, by its tier: on the device, Private Cloud Compute,
    // or the third-party sentence naming its display name.
    static std::string processingText(const AIProviderDescriptor& provider,
                                      const Language& language);
    // "ai_generated", "ai_provider", "ai_tier" and "ai_generated_at" (UTC, whole seconds).
    static std::map<std::string, std::string> contentMetadata(const AIProviderDescriptor& provider,
                                                              AIDate generatedAt);
    // The provider name as it enters a sentence: no line breaks or other white space but the
    // plain space, no control or format characters (bidirectional overrides included), at most
    // 80 scalars, trimmed; "?" when nothing is left.
    static std::string sanitizedProviderName(std::string_view name);
};

}  // namespace VarekAICore
