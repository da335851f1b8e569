#pragma once

#include <unicode/locid.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ai-core/identifiers/AIIdentifiers.h"
#include "ai-core/model/AIImageAttachment.h"
#include "ai-core/model/AIMessage.h"
#include "ai-core/schema/AIJSONSchema.h"
#include "ai-core/tools/AIToolExecution.h"

namespace VarekAICore {

// A request for structured output. Invariant: name is cleaned (ASCII letters, digits, "_" and
// "-", at most 64 of them, "response" when none is left).
class AIResponseFormat final {
  public:
    AIResponseFormat(std::string_view name, AIJSONSchema schema);
    const std::string& name() const { return name_; }
    const AIJSONSchema& schema() const { return schema_; }
    bool operator==(const AIResponseFormat&) const = default;

  private:
    std::string name_;
    AIJSONSchema schema_;
};

// One request to a text model. It has no equality and no serialised form.
class AIGenerationRequest final {
  public:
    // Full form. Without data classes the request carries "user-text" and reports them as not
    // declared.
    AIGenerationRequest(AIFeatureID feature, std::optional<std::string> instructions,
                        std::vector<AIMessage> messages, icu::Locale locale,
                        std::optional<std::set<AIDataClass>> dataClasses = std::nullopt,
                        std::optional<std::int64_t> maximumResponseTokens = std::nullopt,
                        std::optional<double> temperature = std::nullopt,
                        std::vector<AIToolDefinition> tools = {},
                        std::optional<AIResponseFormat> responseFormat = std::nullopt);

    // Prompt form: one user message holding the prompt, no tools, no response format.
    static AIGenerationRequest prompt(
        AIFeatureID feature, std::optional<std::string> instructions, std::string prompt,
        icu::Locale locale, std::optional<std::set<AIDataClass>> dataClasses = std::nullopt,
        std::optional<std::int64_t> maximumResponseTokens = std::nullopt,
        std::optional<double> temperature = std::nullopt);

    AIFeatureID feature;
    std::optional<std::string> instructions;
    std::vector<AIMessage> messages;
    icu::Locale locale;
    std::optional<std::int64_t> maximumResponseTokens;
    std::optional<double> temperature;
    std::vector<AIToolDefinition> tools;
    std::optional<AIToolExecution> toolExecution;
    std::optional<AIResponseFormat> responseFormat;
    std::optional<std::string> conversationID;
    std::vector<AIImageAttachment> imageAttachments;

    const std::set<AIDataClass>& dataClasses() const { return dataClasses_; }
    // Assigning the data classes, whatever they are, marks them declared.
    void setDataClasses(std::set<AIDataClass> classes);
    // Changes them in place; this marks them declared as well.
    template <typename Body>
    void updateDataClasses(Body&& body) {
        body(dataClasses_);
        dataClassesDeclared_ = true;
    }
    bool dataClassesDeclared() const { return dataClassesDeclared_; }

    // The content of the last user message, or "" when there is none.
    std::string prompt() const;
    // Replaces the last user message's content, or appends a user message.
    void setPrompt(std::string text);
    // The instructions and the system messages' contents, empty ones dropped, joined by a blank
    // line; absent when nothing remains.
    std::optional<std::string> combinedInstructions() const;
    // User-perceived characters of the texts a model reads (see the implementation).
    std::size_t inputCharacterCount() const;
    // The union of the messages' data classes.
    std::set<AIDataClass> messageDataClasses() const;

    // Checks the attachments together; fails with AIError::policyDenied().
    void validateImageAttachments() const;

  private:
    std::set<AIDataClass> dataClasses_;
    bool dataClassesDeclared_ = false;
};

}  // namespace VarekAICore
