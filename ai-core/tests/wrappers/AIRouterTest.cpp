/*
 * Checks how a route and a registered model combine into a model for one feature, and when consent
 * is asked for. The tests put a scripted base behind the router or the wrappers, send a prompt
 * through the fixture's loop and compare the answer text or the failure code. The fixture's
 * consent store is the one the checked models consult, so saving a record there changes what a
 * model already handed out may do.
 */
#include <gtest/gtest.h>

#include "ai-core/consent/InMemoryAIConsentStore.h"
#include "ai-core/redaction/AIPatternRedactor.h"
#include "ai-core/tests/support/AIConsentTestSupport.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "ai-core/wrappers/AIPolicyCheckedModel.h"
#include "ai-core/wrappers/AIRedactingModel.h"
#include "ai-core/wrappers/AIRouter.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using OmbryAsync::Awaitable;

namespace {

// A base that answers with its own name and keeps the last request it received.
class NamedModel final : public ScriptedTextModel {
  public:
    // With the default descriptor a request is answered with nothing saved in the consent store,
    // which the routing test relies on; tests about consent pass consentingProvider() instead.
    explicit NamedModel(std::string name,
                        AIProviderDescriptor descriptor = consentingProvider(std::nullopt)) {
        descriptorValue = std::move(descriptor);
        // The coroutine reads name and this through the closure, so the model has to outlive the
        // running awaitable.
        onGenerate = [this, name](AIGenerationRequest request) -> Awaitable<AIModelResponse> {
            received = std::move(request);
            co_return response(name);
        };
    }
    // Stays empty until a request gets this far, which is how a test shows that a refused request
    // did not reach the base.
    std::optional<AIGenerationRequest> received;
};

AIGenerationRequest textRequest(const char* featureRaw, std::string prompt = "hello") {
    return AIGenerationRequest::prompt(feature(featureRaw), std::nullopt, std::move(prompt),
                                       icu::Locale("en", "US"), std::set{AIDataClass::userText});
}

class AIRouterTest : public AsyncTest {
  protected:
    std::shared_ptr<InMemoryAIConsentStore> store = std::make_shared<InMemoryAIConsentStore>();
    AIRouter router{store};

    // Folds both outcomes into one string, so a test compares either the base's name or a failure
    // code; a base must therefore not be named like a code.
    std::string answer(const std::shared_ptr<AITextModel>& model, const char* featureRaw) {
        std::string text;
        std::string failure =
            failureCode([&] { text = loop.run(model->generate(textRequest(featureRaw))).text; });
        return failure == "no error" ? text : failure;
    }
    std::string modelFailure(const char* featureRaw) {
        return failureCode([&] { router.model(feature(featureRaw)); });
    }
};

TEST_F(AIRouterTest, RoutesToTheRegisteredProviderThroughAPolicyCheck) {
    EXPECT_EQ(modelFailure("a"), "unavailable.not-configured");
    router.setRoute(feature("a"), providerID());
    EXPECT_EQ(router.provider(feature("a")), providerID());
    EXPECT_EQ(modelFailure("a"), "unavailable.not-configured");
    // Registering later makes the same route work.
    auto first = std::make_shared<NamedModel>("first");
    router.registerModel(first);
    auto handedOut = router.model(feature("a"));
    auto checked = std::dynamic_pointer_cast<AIPolicyCheckedModel>(handedOut);
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->base(), first);
    EXPECT_EQ(checked->feature(), feature("a"));
    EXPECT_EQ(checked->consentStore(), store);
    EXPECT_EQ(answer(handedOut, "a"), "first");

    // A replacement serves later models; one handed out before keeps its base.
    router.registerModel(std::make_shared<NamedModel>("second"));
    // Both models carry the default descriptor, so the second takes the first one's place under
    // the same provider and the route needs no change.
    EXPECT_EQ(answer(router.model(feature("a")), "a"), "second");
    EXPECT_EQ(answer(handedOut, "a"), "first");

    // Two features on one provider: each model serves only its own feature.
    router.setRoute(feature("b"), providerID());
    EXPECT_EQ(answer(router.model(feature("b")), "b"), "second");
    // The model was made for b and the request names a, so it is refused although a has a route to
    // the same provider.
    EXPECT_EQ(answer(router.model(feature("b")), "a"), "policy-denied");

    router.removeRoute(feature("a"));
    router.removeRoute(feature("never-routed"));
    EXPECT_FALSE(router.provider(feature("a")).has_value());
    EXPECT_EQ(modelFailure("a"), "unavailable.not-configured");
    EXPECT_EQ(answer(handedOut, "a"), "first");
}

TEST_F(AIRouterTest, AModelIsHandedOutWithoutConsentAndItsRequestsNeedIt) {
    router.registerModel(std::make_shared<NamedModel>("cloud", consentingProvider()));
    router.setRoute(feature("a"), providerID());
    auto model = router.model(feature("a"));
    EXPECT_EQ(answer(model, "a"), "consent-missing");
    // The same model object is used before and after the save, which shows that consent is looked
    // up per request and not fixed when the model is handed out.
    loop.run(store->save(grantedRecord("a", "test.provider")));
    EXPECT_EQ(answer(model, "a"), "cloud");
}

TEST_F(AIRouterTest, PolicyCheckedAndRedactingStackInEitherOrderWithTheSameBaseRequest) {
    const std::string prompt = "write to ann@example.org about it";
    auto redactor = std::make_shared<AIPatternRedactor>(AIPatternRedactor::defaultRules());
    // Builds one stacking order over a fresh base, has a request first refused and then granted,
    // and returns the prompt the base received.
    auto requestReaching = [&](bool policyOutside) {
        auto base = std::make_shared<NamedModel>("base", consentingProvider());
        std::shared_ptr<AITextModel> model;
        if (policyOutside) {
            auto redacting = std::make_shared<AIRedactingModel>(
                base, redactor, true, AIReidentificationPolicy::outsideLinkTargets, 100'000);
            model = std::make_shared<AIPolicyCheckedModel>(redacting, feature("a"), store);
        } else {
            auto checked = std::make_shared<AIPolicyCheckedModel>(base, feature("a"), store);
            model = std::make_shared<AIRedactingModel>(
                checked, redactor, true, AIReidentificationPolicy::outsideLinkTargets, 100'000);
        }
        // The wrappers present the base's provider, so consent is checked against it.
        EXPECT_EQ(model->descriptor(), base->descriptorValue);
        EXPECT_EQ(failureCode([&] { loop.run(model->generate(textRequest("a", prompt))); }),
                  "consent-missing");
        EXPECT_FALSE(base->received.has_value());
        loop.run(store->save(grantedRecord("a", "test.provider")));
        loop.run(model->generate(textRequest("a", prompt)));
        loop.run(store->revoke(feature("a"), providerID(), AIDate{1}));
        loop.run(store->save(AIConsentRecord(grantedRecord("a", "test.provider"))));
        // The next stacking order starts with an empty store, so its first request is again
        // refused.
        store = std::make_shared<InMemoryAIConsentStore>();
        EXPECT_TRUE(base->received.has_value());
        return base->received->prompt();
    };
    const std::string outside = requestReaching(true);
    const std::string inside = requestReaching(false);
    EXPECT_EQ(outside, inside);
    // Equal prompts alone would also pass if neither order redacted anything, so the address
    // itself must be gone; on failure the prompt is printed.
    EXPECT_EQ(outside.find("ann@example.org"), std::string::npos) << outside;
}

}  // namespace
