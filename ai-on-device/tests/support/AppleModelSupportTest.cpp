/*
 * Checks how the model's state, the locale policy and the system version combine into one
 * availability, and how token usage, instructions, use cases and reasoning names are carried over.
 * Availability is asked in two ways: on a given model, and on the default model behind a version
 * gate. The table test changes process-wide state, so it overrides the version in narrow scopes,
 * clears the default backend at its end and checks that the version is back at its default.
 */
#include <gtest/gtest.h>

#include "ai-on-device/cloud/ApplePrivateCloudComputeConfiguration.h"
#include "ai-on-device/support/AppleModelSupport.h"
#include "ai-on-device/support/AppleModelUseCase.h"
#include "platform/foundation_models/ScriptedLanguageModelBackend.h"
#include "platform/foundation_models/SystemVersion.h"

namespace VarekAIFoundationModels {
namespace {

using namespace OmbryFoundationModels;
using VarekAICore::AIAvailability;
using VarekAICore::AILocalePolicy;
using VarekAICore::AIUnavailability;
using Reason = ModelAvailability::UnavailableReason;

TEST(AppleModelSupportTest, AvailabilityTable) {
    const AILocalePolicy policy({"en", "fr"});
    struct Row {
        const char* name;
        ModelAvailability model;
        std::vector<std::string> modelLanguages;
        icu::Locale locale;
        AIAvailability expected;
        // Whether the language query should reach the model at all. The expected value alone could
        // not show this, because a refusal by the policy and one by the model give the same
        // reason.
        bool asksModelForLocale;
    };
    const auto unavailable = [](const AIUnavailability& reason) {
        return AIAvailability::unavailable(reason);
    };
    // The rows pin the order of the checks: first the model's own state, then the policy, then the
    // model's languages. An ineligible device with locale "de" reports deviceNotEligible although
    // the policy would refuse "de" too, and German is refused by the policy even when the model
    // speaks it.
    const Row rows[] = {
        {"available",
         ModelAvailability::available(),
         {"en", "fr"},
         icu::Locale("en", "US"),
         AIAvailability::available(),
         true},
        {"policy refuses",
         ModelAvailability::available(),
         {"en", "fr", "de"},
         icu::Locale("de", "DE"),
         unavailable(AIUnavailability::unsupportedLocale),
         false},
        {"model refuses",
         ModelAvailability::available(),
         {"en"},
         icu::Locale("fr", "FR"),
         unavailable(AIUnavailability::unsupportedLocale),
         true},
        {"not eligible",
         ModelAvailability::unavailable(Reason::deviceNotEligible),
         {},
         icu::Locale("de"),
         unavailable(AIUnavailability::deviceNotEligible),
         false},
        {"not enabled",
         ModelAvailability::unavailable(Reason::appleIntelligenceNotEnabled),
         {},
         icu::Locale("de"),
         unavailable(AIUnavailability::appleIntelligenceNotEnabled),
         false},
        {"not ready",
         ModelAvailability::unavailable(Reason::modelNotReady),
         {},
         icu::Locale("xx"),
         unavailable(AIUnavailability::modelNotReady),
         false},
        {"other",
         ModelAvailability::unavailable(Reason::systemNotReady),
         {"en"},
         icu::Locale("en"),
         unavailable(AIUnavailability::systemNotReady),
         false},
    };
    for (const auto& row : rows) {
        // A new backend for each row keeps the recorded language queries apart.
        auto backend = std::make_shared<ScriptedLanguageModelBackend>();
        backend->setAvailability(row.model);
        backend->setSupportedLanguages(row.modelLanguages);
        const SystemLanguageModel model(backend);
        EXPECT_EQ(AppleModelSupport::onDeviceAvailability(model, row.locale, policy), row.expected)
            << row.name;
        // Read before the loop below, which sends its availability calls to the same backend and
        // can add queries to the record.
        EXPECT_EQ(!backend->languageQueries().empty(), row.asksModelForLocale) << row.name;

        // The default model, behind the version gate.
        SystemLanguageModel::setDefaultBackend(backend);
        for (const OperatingSystemVersion version :
             {OperatingSystemVersion{26, 0, 0}, {26, 4, 0}, {27, 0, 0}}) {
            // The override lasts for one pass of the loop, so each version is tried on its own.
            const SystemVersion::Override running(version);
            EXPECT_EQ(AppleModelSupport::availability(row.locale, policy), row.expected)
                << row.name;
        }
        // The version gate comes first: every row gives osTooOld here, whatever the state of its
        // model or locale.
        const SystemVersion::Override old({25, 9, 9});
        EXPECT_EQ(AppleModelSupport::availability(row.locale, policy),
                  unavailable(AIUnavailability::osTooOld));
    }
    // Removes the last row's backend so that later tests in the process do not see it. With no
    // default backend the answer is modelNotReady and not osTooOld, so the default version passes
    // the gate.
    SystemLanguageModel::setDefaultBackend(nullptr);
    EXPECT_EQ(AppleModelSupport::availability(icu::Locale("en"), policy),
              unavailable(AIUnavailability::modelNotReady));
    EXPECT_EQ(SystemVersion::current(), SystemVersion::defaultVersion);
}

TEST(AppleModelSupportTest, PrivateCloudComputeIsNeverAvailableHere) {
    using PCC = PrivateCloudComputeLanguageModel;
    EXPECT_EQ(AppleModelSupport::privateCloudComputeAvailability(PCC().availability()),
              AIAvailability::unavailable(AIUnavailability::deviceNotEligible));
    // An availability without a reason counts as available, so the refusal above comes from the
    // reason the model object itself reports.
    EXPECT_EQ(AppleModelSupport::privateCloudComputeAvailability({}), AIAvailability::available());
    EXPECT_EQ(AppleModelSupport::privateCloudComputeAvailability(
                  {PCC::UnavailableReason::systemNotReady}),
              AIAvailability::unavailable(AIUnavailability::systemNotReady));
    EXPECT_EQ(AIEntitlementProbe::status(AIEntitlementProbe::privateCloudCompute),
              AIEntitlementStatus::absent);
}

TEST(AppleModelSupportTest, UsageInstructionsUseCasesAndReasoning) {
    TokenUsage usage;
    usage.input = {120, 100};
    usage.output = {30, 0};
    // The pairs are regrouped: the first numbers of input and output come first, then the second
    // ones, so {120, 100} and {30, 0} become {120, 30, 100, 0}. Swapping the middle two would
    // still compile.
    EXPECT_EQ(AppleModelSupport::tokenUsage(usage), (VarekAICore::AITokenUsage{120, 30, 100, 0}));

    const std::optional<std::string> none;
    // Absent and empty parts are both left out, and with neither left the result is absent, not an
    // empty string. The blank line is added only between two parts that remain. Spaces count as
    // content and are not trimmed, so "  " survives as it is.
    EXPECT_EQ(AppleModelSupport::composedInstructions(std::string(), none), std::nullopt);
    EXPECT_EQ(AppleModelSupport::composedInstructions(none, none), std::nullopt);
    EXPECT_EQ(AppleModelSupport::composedInstructions("a", "b"), "a\n\nb");
    EXPECT_EQ(AppleModelSupport::composedInstructions(none, " b "), " b ");
    EXPECT_EQ(AppleModelSupport::composedInstructions("  ", std::string()), "  ");

    using UseCase = SystemLanguageModel::UseCase;
    EXPECT_EQ(AppleModelUseCase::contentTagging.platformUseCase(), UseCase::contentTagging);
    EXPECT_EQ(AppleModelUseCase::general.platformUseCase(), UseCase::general);
    // Names are matched by exact case, and one that is not recognised falls back to the general
    // use case instead of failing.
    EXPECT_EQ(AppleModelUseCase("Content-Tagging").platformUseCase(), UseCase::general);
    EXPECT_EQ(ApplePrivateCloudComputeConfiguration::Reasoning::deep.rawValue, "deep");
    // An unknown reasoning name is kept as written; constructing it does not check it against the
    // known levels.
    EXPECT_EQ(ApplePrivateCloudComputeConfiguration::Reasoning("extreme").rawValue, "extreme");
}

}  // namespace
}  // namespace VarekAIFoundationModels
