// The AI features' one-message requests.
#include "OmbryLibrary/ai/StructuredAnswerRequest.h"

#include <unicode/locid.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "ai-on-device/model/AppleOnDeviceModel.h"

namespace OmbryLibrary {

// The locale is read at each call, so a changed ICU default reaches the next request. The data
// class is fixed to userText, whatever text the caller passes.
VarekAICore::AIGenerationRequest userTextRequest(const VarekAICore::AIFeatureID& feature,
                                                 std::string instructions, std::string prompt,
                                                 std::int64_t maximumTokens,
                                                 std::optional<double> temperature) {
    return VarekAICore::AIGenerationRequest::prompt(
        feature, std::move(instructions), std::move(prompt), icu::Locale::getDefault(),
        std::set<VarekAICore::AIDataClass>{VarekAICore::AIDataClass::userText}, maximumTokens,
        temperature);
}

// Aborting spares callers an empty result to handle, so this suits names fixed in the code and not
// text read at run time.
VarekAICore::AIFeatureID constantFeature(const char* name) {
    auto valid = VarekAICore::AIFeatureID::validating(name);
    if (!valid) std::abort();
    return *valid;
}

// Each call makes a new model and a new runner around it. eventTimeout is passed twice because the
// first event and the gaps between later ones have separate settings.
std::shared_ptr<VarekAICore::AIRunner> onDeviceRunner(std::set<std::string> languages,
                                                      OmbryAsync::Duration timeout,
                                                      OmbryAsync::Duration eventTimeout) {
    auto model = std::make_shared<VarekAIFoundationModels::AppleOnDeviceModel>(
        OmbryFoundationModels::SystemLanguageModel::UseCase::general,
        VarekAICore::AILocalePolicy(languages), std::nullopt, false);
    return VarekAICore::AIRunner::make(
        model, VarekAICore::AIRunnerConfiguration{
                   timeout, eventTimeout, eventTimeout, std::nullopt, std::nullopt, {}});
}

}  // namespace OmbryLibrary
