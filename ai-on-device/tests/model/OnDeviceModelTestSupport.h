// Requests, messages and a scripted on-device model for the on-device model's tests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai-core/model/AIGenerationRequest.h"
#include "ai-on-device/model/AppleOnDeviceModel.h"
#include "platform/foundation_models/ScriptedLanguageModelBackend.h"

namespace VarekAIFoundationModels::Testing {

inline VarekAICore::AIFeatureID testFeature() {
    // The result is dereferenced unchecked, which relies on this fixed literal passing validation.
    return *VarekAICore::AIFeatureID::validating("test.feature");
}

// The default locale en_US falls under the "en" of the policy in ScriptedOnDevice, so a request
// built without a locale is not refused for its language.
inline VarekAICore::AIGenerationRequest requestOf(std::vector<VarekAICore::AIMessage> messages,
                                                  std::optional<std::string> instructions = {},
                                                  icu::Locale locale = icu::Locale("en", "US")) {
    return VarekAICore::AIGenerationRequest(testFeature(), std::move(instructions),
                                            std::move(messages), std::move(locale));
}

inline VarekAICore::AIGenerationRequest promptRequest(std::string prompt) {
    return requestOf({VarekAICore::AIMessage::user(std::move(prompt))});
}

inline VarekAICore::AIToolCall toolCall(std::string id, std::string name) {
    return {std::move(id), std::move(name), {}};
}

// The schema is built without a list of required members, unlike the ones in the tests that pass
// such a list.
inline VarekAICore::AIToolDefinition noteTool() {
    return {"read_note", "reads a note",
            VarekAICore::AIJSONSchema::object({{"path", VarekAICore::AIJSONSchema::string()}})};
}

// An answer type for guided generation: a name and a count.
struct NoteSummary {
    std::string name;
    std::int64_t count = 0;

    // Both properties carry a final false, the flag that would make them optional, because decode
    // needs both members to be there. The member names here and in decode have to stay the same.
    static OmbryFoundationModels::GenerationSchema generationSchema() {
        using Schema = OmbryFoundationModels::DynamicGenerationSchema;
        auto property = [](std::string name, Schema::ValueType type) {
            return Schema::Property{std::move(name), std::nullopt,
                                    std::make_shared<const Schema>(Schema::value(type)), false};
        };
        return OmbryFoundationModels::GenerationSchema(
            Schema::object("NoteSummary", std::nullopt,
                           {property("name", Schema::ValueType::string),
                            property("count", Schema::ValueType::integer)}),
            {});
    }
    // Throws when a member is missing or of another type.
    static NoteSummary decode(const OmbryFoundationModels::GeneratedContent& content) {
        // at() throws for an absent key and get() for a value of the wrong kind, so
        // {"name":"notes","count":"two"} fails on the second member and no half-filled summary is
        // returned.
        return {content.value().at("name").get<std::string>(),
                content.value().at("count").get<std::int64_t>()};
    }
};

// An on-device model over a scripted backend, locales "en" and "fr".
struct ScriptedOnDevice {
    // Declared before the model because members are initialised in declaration order and the
    // constructor reads this pointer to build the model. Swapping the two would hand over a
    // pointer that is not yet initialised. It stays reachable so that a test can queue answers and
    // read the requests that were sent.
    std::shared_ptr<OmbryFoundationModels::ScriptedLanguageModelBackend> backend =
        std::make_shared<OmbryFoundationModels::ScriptedLanguageModelBackend>();
    std::shared_ptr<AppleOnDeviceModel> model;

    explicit ScriptedOnDevice(bool reusesSession)
        : model(std::make_shared<AppleOnDeviceModel>(
              std::make_shared<OmbryFoundationModels::SystemLanguageModel>(backend),
              VarekAICore::AILocalePolicy({"en", "fr"}), std::nullopt, reusesSession)) {}
};

}  // namespace VarekAIFoundationModels::Testing
