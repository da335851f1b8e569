/*
 * Checks ApplePrivateCloudComputeModel with a scripted service in place of the platform. Tests
 * build a configuration, usually with a fixed entitlement status, script settings or answers on
 * the fixture's service, run the coroutines to their end on a manual loop, and compare results,
 * error codes and recorded requests. Much of it pins the order of the gates: declaration before
 * probe, data policy before availability, platform state before quota before locale. The last test
 * goes through AppleModelSupport instead and unwraps the returned model layer by layer.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "ai-core/consent/InMemoryAIConsentStore.h"
#include "ai-core/redaction/AIPatternRedactor.h"
#include "ai-core/wrappers/AIPolicyCheckedModel.h"
#include "ai-core/wrappers/AIRedactingModel.h"
#include "ai-on-device/cloud/ApplePrivateCloudComputeModel.h"
#include "ai-on-device/response/ConversationSplit.h"
#include "ai-on-device/support/AppleModelSupport.h"
#include "ai-on-device/tests/model/OnDeviceModelTestSupport.h"
#include "ai-on-device/tests/support/OnDeviceTestSupport.h"
#include "ai-on-device/tests/support/StreamCollector.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/foundation_models/ScriptedPrivateCloudComputeService.h"
#include "platform/foundation_models/SystemVersion.h"

namespace VarekAIFoundationModels {
namespace {

using OmbryFoundationModels::ContextOptions;
using OmbryFoundationModels::PrivateCloudComputeLanguageModel;
using OmbryFoundationModels::ScriptedPrivateCloudComputeService;
using OmbryFoundationModels::SystemVersion;
using VarekAICore::AIAvailability;
using VarekAICore::AIMessage;
using VarekAICore::AIUnavailability;
using Reasoning = ApplePrivateCloudComputeConfiguration::Reasoning;
using namespace Testing;

// Baseline for the tests: consent policy version 3, no exemption, user text as the permitted data
// class, and the locales en and fr. Tests lean on these values: de counts as outside the policy,
// and an image attachment as a forbidden data class.
ApplePrivateCloudComputeConfiguration configuration(bool declared = true,
                                                    std::optional<Reasoning> reasoning = {}) {
    return ApplePrivateCloudComputeConfiguration(
        declared, 3, false, {VarekAICore::AIDataClass::userText},
        VarekAICore::AILocalePolicy({"en", "fr"}), std::move(reasoning));
}

AIAvailability unavailable(AIUnavailability reason) {
    return AIAvailability::unavailable(reason);
}

// gtest builds a new fixture for each test, so scripted answers, recorded requests and the factory
// counter start empty. Within one test they add up.
struct PrivateCloudComputeTest : ::testing::Test {
    OmbryAsync::ManualRunLoop loop;
    // Shared between the fixture and the platform models it hands out, so a test can change the
    // settings after the model was built.
    std::shared_ptr<ScriptedPrivateCloudComputeService> service =
        std::make_shared<ScriptedPrivateCloudComputeService>();
    // Counts factory calls, which shows whether a model was built without a platform model being
    // requested at all.
    int platformModelsMade = 0;

    // Fixes the entitlement status, so the result does not depend on the system's own probe, and
    // injects a counting factory for the platform model. The factory captures the fixture's this
    // pointer, so the returned model must not be used after the test ends.
    std::shared_ptr<ApplePrivateCloudComputeModel> model(
        ApplePrivateCloudComputeConfiguration config,
        AIEntitlementStatus status = AIEntitlementStatus::present) {
        config = config.withEntitlementStatus([status] { return status; });
        return std::make_shared<ApplePrivateCloudComputeModel>(std::move(config), [this] {
            ++platformModelsMade;
            return std::make_shared<PrivateCloudComputeLanguageModel>(service);
        });
    }
    // Runs generate to its end and returns the code of the error it raised. The request is a
    // by-value copy that is moved on, so the caller's own request stays usable.
    std::string failure(const std::shared_ptr<ApplePrivateCloudComputeModel>& pcc,
                        VarekAICore::AIGenerationRequest request) {
        return failureCode([&] { loop.run(pcc->generate(std::move(request))); });
    }
};

TEST_F(PrivateCloudComputeTest, WithoutTheEntitlementNothingIsServed) {
    std::atomic<int> statusReads = 0;
    // The probe would answer present, but the entitlement is not declared. The read count stays
    // zero through entitlementUsable and the constructor, so the declaration is tested first and
    // the probe is skipped.
    auto config = configuration(false).withEntitlementStatus([&] {
        ++statusReads;
        return AIEntitlementStatus::present;
    });
    EXPECT_FALSE(config.entitlementUsable());
    const auto pcc = std::make_shared<ApplePrivateCloudComputeModel>(config);
    EXPECT_EQ(statusReads, 0);
    EXPECT_FALSE(pcc->hasPlatformModel());
    EXPECT_EQ(loop.run(pcc->availability(icu::Locale("en"))),
              unavailable(AIUnavailability::entitlementMissing));
    // With no platform model to ask, the size is absent; the call neither fails nor reports zero.
    EXPECT_EQ(loop.run(pcc->contextSize()), std::nullopt);
    EXPECT_EQ(failure(pcc, promptRequest("hi")), "unavailable.entitlement-missing");
    // A stream ends with the same code as generate, read here from the collector's error field.
    EXPECT_EQ(loop.run(collect(pcc->stream(promptRequest("hi")))).error,
              "unavailable.entitlement-missing");
    // The image's data class is not among the permitted ones, so the request fails as
    // policy-denied although the model is unavailable as well. The data class check therefore has
    // to run before the entitlement check.
    auto images = promptRequest("hi");
    images.imageAttachments.emplace_back(
        "shot", VarekAICore::AIImageAttachment::Format::png,
        std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0},
        std::set<VarekAICore::AIDataClass>{VarekAICore::AIDataClass::image});
    EXPECT_EQ(failure(pcc, images), "policy-denied");

    // This system's own probe: never granted.
    const auto probed = std::make_shared<ApplePrivateCloudComputeModel>(configuration(true));
    // No status is injected here, so declaring the entitlement is not enough by itself: the probe
    // must agree.
    EXPECT_FALSE(probed->hasPlatformModel());
    EXPECT_FALSE(configuration(true).entitlementUsable());
}

// An unknown status is treated like a present one. A probe that cannot tell must not switch the
// model off; absent does.
TEST_F(PrivateCloudComputeTest, OnlyAnAbsentEntitlementPreventsThePlatformModel) {
    EXPECT_TRUE(model(configuration(), AIEntitlementStatus::unknown)->hasPlatformModel());
    EXPECT_TRUE(model(configuration(), AIEntitlementStatus::present)->hasPlatformModel());
    EXPECT_FALSE(model(configuration(), AIEntitlementStatus::absent)->hasPlatformModel());
    // Three models were built but the factory ran twice, for unknown and present. The absent case
    // must not reach it.
    EXPECT_EQ(platformModelsMade, 2);
    EXPECT_TRUE(configuration()
                    .withEntitlementStatus([] { return AIEntitlementStatus::unknown; })
                    .entitlementUsable());
}

TEST_F(PrivateCloudComputeTest, DescriptorCarriesConsentAndDataClasses) {
    auto zero = configuration();
    // The first configuration merely lends its locale policy. The new one asks for consent version
    // 0, which the constructor raises to 1, so the descriptor never requires a version below 1
    // here.
    zero = ApplePrivateCloudComputeConfiguration(true, 0, false, {}, zero.localePolicy, {});
    EXPECT_EQ(zero.consentPolicyVersion, 1);
    const auto required = model(zero)->descriptor();
    EXPECT_EQ(required.consent, VarekAICore::AIConsentRequirement::required(1));
    EXPECT_EQ(required.id, VarekAICore::AIProviderID::applePrivateCloudCompute);
    EXPECT_EQ(required.displayName, "Private Cloud Compute");
    EXPECT_FALSE(required.modelIdentifier);

    // The exemption lifts the consent requirement but leaves the permitted data classes as they
    // were.
    auto exempt = configuration();
    exempt.consentExempt = true;
    const auto free = model(exempt)->descriptor();
    EXPECT_FALSE(free.consent.isRequired());
    EXPECT_EQ(free.permittedDataClasses,
              std::set<VarekAICore::AIDataClass>{VarekAICore::AIDataClass::userText});
    const auto capabilities = model(exempt)->capabilities();
    EXPECT_TRUE(capabilities.adapter.empty());
    EXPECT_FALSE(capabilities.protocolName);
}

struct AvailabilityCase {
    const char* name;
    // Initialised in this order below: unavailable reason, quota reached, the platform's answer on
    // the locale, the error its locale query throws, context size, the error the size query
    // throws.
    ScriptedPrivateCloudComputeService::Settings settings;
    const char* locale;
    AIAvailability expected;
    // Whether the checks get as far as the platform's locale query; an earlier refusal must not
    // ask it.
    bool asksLocale;
};

// Cases that fail two checks at once fix the order. Not ready with an exhausted quota reports not
// ready, and an exhausted quota with de reports the quota. After that the configured policy
// refuses de without asking the platform, and the platform has the last word on fr.
TEST_F(PrivateCloudComputeTest, AvailabilityChecksComeInOrder) {
    using Reason = PrivateCloudComputeLanguageModel::UnavailableReason;
    // A locale query that throws is no refusal of the locale, so the expected result is
    // systemNotReady instead of unsupportedLocale.
    const auto failing = std::make_exception_ptr(std::runtime_error("no answer"));
    const AvailabilityCase cases[] = {
        {"not ready beats quota",
         {{Reason::systemNotReady}, true, true, {}, 1, {}},
         "en",
         unavailable(AIUnavailability::systemNotReady),
         false},
        {"not eligible",
         {{Reason::deviceNotEligible}, false, true, {}, 1, {}},
         "en",
         unavailable(AIUnavailability::deviceNotEligible),
         false},
        {"quota beats locale",
         {{}, true, true, {}, 1, {}},
         "de",
         unavailable(AIUnavailability::quotaExhausted),
         false},
        {"outside the policy",
         {{}, false, true, {}, 1, {}},
         "de",
         unavailable(AIUnavailability::unsupportedLocale),
         false},
        {"platform cannot say",
         {{}, false, true, failing, 1, {}},
         "en",
         unavailable(AIUnavailability::systemNotReady),
         true},
        {"platform says no",
         {{}, false, false, {}, 1, {}},
         "fr",
         unavailable(AIUnavailability::unsupportedLocale),
         true},
        {"available", {{}, false, true, {}, 1, {}}, "en", AIAvailability::available(), true},
    };
    // One model serves all cases, so a status remembered from an earlier call would break the
    // later ones.
    const auto pcc = model(configuration());
    std::size_t queries = 0;
    for (const auto& c : cases) {
        service->set(c.settings);
        EXPECT_EQ(loop.run(pcc->availability(icu::Locale(c.locale))), c.expected) << c.name;
        // The recorded queries accumulate over the cases, so the growth since the previous case is
        // compared: 0 when an earlier check refused, 1 when the platform was asked.
        const auto asked = service->localeQueries().size();
        EXPECT_EQ(asked - queries, c.asksLocale ? 1u : 0u) << c.name;
        queries = asked;
    }
}

TEST_F(PrivateCloudComputeTest, ContextSizeIsThePlatformsWhenPositive) {
    const auto pcc = model(configuration());
    service->set({{}, false, true, {}, 32768, {}});
    EXPECT_EQ(loop.run(pcc->contextSize()), 32768);
    // Zero is no usable size and becomes an absent value, as does a query that throws below;
    // callers see no exception.
    service->set({{}, false, true, {}, 0, {}});
    EXPECT_EQ(loop.run(pcc->contextSize()), std::nullopt);
    service->set({{}, false, true, {}, 1, std::make_exception_ptr(std::runtime_error("x"))});
    EXPECT_EQ(loop.run(pcc->contextSize()), std::nullopt);
}

TEST_F(PrivateCloudComputeTest, ReasoningReachesThePlatformAsContextOptions) {
    struct Case {
        std::optional<Reasoning> reasoning;
        OmbryFoundationModels::OperatingSystemVersion version;
        // An absent value means that no context options are sent, while an empty ContextOptions
        // means they are sent without a reasoning level.
        std::optional<ContextOptions> expected;
    };
    // The level is matched exactly: Deep with a capital and the unlisted high both give empty
    // options, not an error. On 26.9 the options are left out even when deep is configured.
    const Case cases[] = {
        {Reasoning::deep,
         {27, 0, 0},
         ContextOptions{std::nullopt, ContextOptions::ReasoningLevel::deep}},
        {Reasoning("Deep"), {27, 0, 0}, ContextOptions{}},
        {Reasoning("high"), {27, 1, 0}, ContextOptions{}},
        {std::nullopt, {27, 0, 0}, ContextOptions{}},
        {Reasoning::deep, {26, 9, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Replaces the system version for this iteration, so it is set before the model is built
        // and stays in force during generate.
        const SystemVersion::Override version(c.version);
        const auto pcc = model(configuration(true, c.reasoning));
        service->scripted()->addAnswer("answer");
        EXPECT_EQ(loop.run(pcc->generate(promptRequest("hi"))).text, "answer");
        // Requests pile up over the cases, so the last one belongs to this iteration.
        EXPECT_EQ(service->scripted()->requests().back().options.contextOptions, c.expected)
            << (c.reasoning ? c.reasoning->rawValue : "none");
    }
}

TEST_F(PrivateCloudComputeTest, EveryRequestReplaysItsWholeConversation) {
    const auto pcc = model(configuration());
    // The conversation ends with a tool result and not with a user message. Nothing is left to
    // send as the prompt, so the fixed continue prompt is expected and the four entries travel as
    // history.
    service->scripted()->addAnswer("done");
    auto request = requestOf({AIMessage::system("sys"), AIMessage::user("q"),
                              AIMessage::assistant("", {toolCall("call_1", "read_note")}),
                              AIMessage::tool("call_1", "read_note", "note text", {})},
                             "inst");
    request.conversationID = "ignored";
    EXPECT_EQ(loop.run(pcc->generate(request)).text, "done");
    const auto sent = service->scripted()->requests().back();
    EXPECT_EQ(sent.prompt, ConversationSplit::continuePrompt);
    using Kind = OmbryFoundationModels::TranscriptEntry::Kind;
    ASSERT_EQ(sent.history.entries.size(), 4u);
    EXPECT_EQ(sent.history.entries[0].kind, Kind::instructions);
    EXPECT_EQ(sent.history.entries[1].text, "q");
    EXPECT_EQ(sent.history.entries[2].kind, Kind::toolCalls);
    EXPECT_EQ(sent.history.entries[3].text, "note text");
    ASSERT_TRUE(sent.instructions);
    // A search limited to position 0 is a prefix test: the request's instructions come first, then
    // the system message after a blank line, and more text may follow.
    EXPECT_EQ(sent.instructions->rfind("inst\n\nsys", 0), 0u);

    // Streams as the on-device model does, and stays stateless.
    OmbryFoundationModels::ScriptedLanguageModelBackend::Turn turn;
    // Snapshots are cumulative and the stream emits the difference: Hello after Hel yields the
    // delta lo.
    turn.snapshots = {"Hel", "Hello"};
    service->scripted()->addTurn(turn);
    EXPECT_EQ(loop.run(collect(pcc->stream(promptRequest("hi")))).events,
              (std::vector<std::string>{"delta:Hel", "delta:lo", "completed:Hello:stop"}));
    loop.run(pcc->closeConversation(std::string("c")));
    loop.run(pcc->prewarm(std::string("inst"), icu::Locale("en"), std::string("c")));
    // Still the generate and the stream from above: closing and prewarming send nothing to the
    // platform, as there is no session to drop or prepare.
    EXPECT_EQ(service->scripted()->requests().size(), 2u);
    EXPECT_TRUE(service->scripted()->prewarmedInstructions().empty());

    // The server's own errors.
    service->scripted()->addFailure(
        std::make_exception_ptr(OmbryFoundationModels::PrivateCloudComputeError(
            OmbryFoundationModels::PrivateCloudComputeErrorCase::networkFailure)));
    EXPECT_EQ(failure(pcc, promptRequest("hi")), "unavailable.network-required");
}

TEST_F(PrivateCloudComputeTest, TheFactoryStacksConsentOverRedactionOverTheModel) {
    auto store = std::make_shared<VarekAICore::InMemoryAIConsentStore>();
    auto redactor = std::make_shared<VarekAICore::AIPatternRedactor>(
        VarekAICore::AIPatternRedactor::defaultRules());
    {
        // Confined to the block, so the second call below sees the usual version again. The
        // refusal comes back as a value in the variant and is not thrown.
        const SystemVersion::Override older({26, 9, 9});
        const auto refused = AppleModelSupport::makePrivateCloudComputeModel(
            configuration(), testFeature(), store, redactor);
        ASSERT_TRUE(std::holds_alternative<VarekAICore::AIError>(refused));
        EXPECT_EQ(std::get<VarekAICore::AIError>(refused).code(), "unavailable.os-too-old");
    }
    const auto made = AppleModelSupport::makePrivateCloudComputeModel(
        configuration(), testFeature(), store, redactor);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<VarekAICore::AITextModel>>(made));
    // The casts unwrap from the outside in: policy check, redaction, model. Swapping the wrappers
    // would let a request be redacted before its consent is checked.
    const auto checked = std::dynamic_pointer_cast<VarekAICore::AIPolicyCheckedModel>(
        std::get<std::shared_ptr<VarekAICore::AITextModel>>(made));
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->feature(), testFeature());
    const auto redacting =
        std::dynamic_pointer_cast<VarekAICore::AIRedactingModel>(checked->base());
    ASSERT_TRUE(redacting);
    EXPECT_TRUE(redacting->reidentifiesOutput());
    EXPECT_EQ(redacting->reidentificationPolicy(),
              VarekAICore::AIReidentificationPolicy::outsideLinkTargets);
    EXPECT_EQ(redacting->maximumInputCharacters(), 200000);
    const auto pcc = std::dynamic_pointer_cast<ApplePrivateCloudComputeModel>(redacting->base());
    ASSERT_TRUE(pcc);
    // Built with the system's own probe, so there is no platform model, yet the factory succeeds.
    // The missing entitlement shows up later as availability, passed on unchanged by both
    // wrappers.
    EXPECT_FALSE(pcc->hasPlatformModel());
    EXPECT_EQ(loop.run(checked->availability(icu::Locale("en"))),
              unavailable(AIUnavailability::entitlementMissing));
}

}  // namespace
}  // namespace VarekAIFoundationModels
