#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "ai-core/redaction/AIRedacting.h"
#include "ai-core/redaction/AIReidentificationMap.h"
#include "ai-core/redaction/AIReidentificationPolicy.h"
#include "ai-core/wrappers/AIWrappingModel.h"

namespace VarekAICore {

// A text model that keeps personal data away from its base: every free text of a request
// (instructions, message contents, tool-call arguments, tool descriptions, schema strings) is
// neutralised and redacted with one map per request; with reidentifiesOutput the answer's text
// and tool calls get the originals back under the policy, whole or streamed. A request larger
// than maximumInputCharacters is refused before anything is redacted or sent, and so is one that
// the redactor could not search completely. The base never runs tools itself.
// Invariant: maximumInputCharacters >= 1. Immutable; any number of requests at once.
class AIRedactingModel final : public AIWrappingModel {
  public:
    static constexpr std::int64_t smallestMaximumInputCharacters = 1;
    // Numbers that redaction looks at: integral, 10^6 <= |x| < 10^20.
    static constexpr double smallestRedactedNumber = 1e6;
    static constexpr double redactedNumberBound = 1e20;
    // Digit counts of a positive number that is also tried as a phone number.
    static constexpr std::size_t shortestPhoneDigits = 8;
    static constexpr std::size_t longestPhoneDigits = 15;

    AIRedactingModel(std::shared_ptr<AITextModel> base, std::shared_ptr<const AIRedacting> redactor,
                     bool reidentifiesOutput, AIReidentificationPolicy reidentificationPolicy,
                     std::int64_t maximumInputCharacters);

    const std::shared_ptr<const AIRedacting>& redactor() const { return redactor_; }
    bool reidentifiesOutput() const { return reidentifiesOutput_; }
    const AIReidentificationPolicy& reidentificationPolicy() const { return policy_; }
    std::int64_t maximumInputCharacters() const { return maximumInputCharacters_; }

    // The request as the base receives it, and the map of its placeholders. Fails with AIError
    // provider "bad-request" (tool calls, or a redaction that could not complete) or
    // "request-too-large".
    std::pair<AIGenerationRequest, AIReidentificationMap> redactRequest(
        const AIGenerationRequest& request) const;
    AIToolValue redactToolValue(const AIToolValue& value, AIReidentificationMap& map) const;
    AIToolValue::Object redactSchema(const AIToolValue::Object& schema,
                                     AIReidentificationMap& map) const;
    // Arguments re-identified under "outside-link-targets", whatever the model's policy.
    static std::vector<AIToolCall> reidentifyToolCalls(const std::vector<AIToolCall>& calls,
                                                       const AIReidentificationMap& map);
    static AIToolValue reidentifyToolValue(const AIToolValue& value,
                                           const AIReidentificationMap& map);

    OmbryAsync::Awaitable<AIModelResponse> generate(AIGenerationRequest request) override;
    AITextStream stream(AIGenerationRequest request) override;
    OmbryAsync::Awaitable<void> prewarm(std::optional<std::string> instructions,
                                        icu::Locale locale) override;
    OmbryAsync::Awaitable<void> prewarm(std::optional<std::string> instructions, icu::Locale locale,
                                        std::optional<std::string> conversationID) override;

  private:
    std::string redactText(std::string_view text, AIReidentificationMap& map) const;
    AIToolValue::Object redactObject(const AIToolValue::Object& object,
                                     AIReidentificationMap& map) const;
    // The response's checks and, when on, its re-identification.
    AIModelResponse finishedResponse(AIModelResponse response,
                                     const AIReidentificationMap& map) const;

    std::shared_ptr<const AIRedacting> redactor_;
    bool reidentifiesOutput_;
    AIReidentificationPolicy policy_;
    std::int64_t maximumInputCharacters_;
};

}  // namespace VarekAICore
