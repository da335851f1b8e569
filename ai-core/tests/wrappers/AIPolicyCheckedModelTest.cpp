/*
 * Checks that the policy wrapper settles policy first and consent second, and that a refused
 * request never reaches the wrapped model. The fixture shares one counting base and one scripted
 * consent store with the model under test, so a test changes a decision by replacing the base's
 * descriptor or the store's answer. Results are compared as failure codes, with "no error" for
 * success. The call counters then show how far each request got.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "ai-core/consent/InMemoryAIConsentStore.h"
#include "ai-core/tests/support/AIConsentTestSupport.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "ai-core/wrappers/AIPolicyCheckedModel.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using OmbryAsync::Awaitable;
using Event = AITextStreamEvent;

namespace {

// A base that answers "ok", streams one delta and counts every call that would send data.
class CountingModel final : public ScriptedTextModel {
  public:
    // The stream handler captures this, so the object has to stay where it was built; the fixture
    // keeps it behind a shared_ptr. Only streams are counted here, while generateCalls belongs to
    // the parent class.
    CountingModel() {
        descriptorValue = consentingProvider();
        onGenerate = [](AIGenerationRequest) -> Awaitable<AIModelResponse> {
            co_return response("ok");
        };
        onStream = [this](AIGenerationRequest) {
            ++streamCalls;
            return AITextStream(yielding({Event::delta("o"), Event::delta("k")}));
        };
    }
    using ScriptedTextModel::prewarm;
    // Declaring this overload would hide the parent's other prewarm, which is why the
    // using-declaration stands above it. The override keeps the conversation id, including an
    // absent one, so a test can see each call that arrived.
    Awaitable<void> prewarm(std::optional<std::string>, icu::Locale,
                            std::optional<std::string> conversationID) override {
        prewarmedConversations.push_back(std::move(conversationID));
        co_return;
    }
    std::atomic<int> streamCalls{0};
    std::vector<std::optional<std::string>> prewarmedConversations;
};

// A store that answers the lookup with a script and counts it.
class ScriptedStore final : public AIConsentStore {
  public:
    // The default means no consent was ever recorded. A script may also throw, and the exception
    // then leaves through the awaited lookup like a real store failure.
    std::function<std::optional<AIConsentRecord>()> answer = [] { return std::nullopt; };
    std::atomic<int> lookups{0};

    Awaitable<std::optional<AIConsentRecord>> record(AIFeatureID, AIProviderID) override {
        // Counted before the script runs, so a lookup that throws still counts as one.
        ++lookups;
        co_return answer();
    }
    // Writing has no effect on later lookups; a test grants consent only by replacing answer.
    Awaitable<void> save(AIConsentRecord) override { co_return; }
    Awaitable<void> revoke(AIFeatureID, AIProviderID, AIDate) override { co_return; }
    Awaitable<std::vector<AIConsentRecord>> allRecords() override {
        co_return std::vector<AIConsentRecord>{};
    }
};

// The default feature has to match the one the fixture's model is bound to, otherwise the request
// is refused like the "other.feature" case. An empty set passed here still counts as a
// declaration.
AIGenerationRequest declaring(std::set<AIDataClass> classes,
                              const char* featureRaw = "test.feature") {
    return AIGenerationRequest::prompt(feature(featureRaw), std::nullopt, "hello",
                                       icu::Locale("en", "US"), std::move(classes));
}

class AIPolicyCheckedModelTest : public AsyncTest {
  protected:
    std::shared_ptr<CountingModel> base = std::make_shared<CountingModel>();
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    // Must stay below base and store: members are initialised in declaration order, and this
    // initialiser reads both.
    std::shared_ptr<AIPolicyCheckedModel> model =
        std::make_shared<AIPolicyCheckedModel>(base, feature(), store);

    // The record is captured by value, so the script can return it for any number of lookups after
    // the caller's copy is gone.
    void grant(AIConsentRecord record = grantedRecord()) {
        store->answer = [record] { return record; };
    }
    // The text is checked only when the call returns; a thrown error skips that check and becomes
    // the returned code.
    std::string generated(AIGenerationRequest request) {
        return failureCode(
            [&] { EXPECT_EQ(loop.run(model->generate(std::move(request))).text, "ok"); });
    }
    // Reports the same codes as generated(), so one expected string can serve both paths. On
    // success the deltas "o" and "k" must join to "ok".
    std::string streamed(AIGenerationRequest request) {
        AITextStream stream = model->stream(std::move(request));
        Drained drained = loop.run(drain(stream));
        loop.run(stream.waitUntilFinished());
        if (drained.failure.empty()) {
            std::string text;
            for (const auto& event : drained.events)
                if (event.kind == Event::Kind::delta) text += event.text.value_or("");
            EXPECT_EQ(text, "ok");
            return "no error";
        }
        // A refusal has to come before the first event, so a failed stream may not have delivered
        // anything.
        EXPECT_TRUE(drained.events.empty());
        return drained.failure;
    }
};

TEST_F(AIPolicyCheckedModelTest, EachStepRefusesInOrderAndTheBaseIsNeverCalled) {
    const std::set<AIDataClass> text{AIDataClass::userText};
    // The extra class goes on the message alone, so the set declared for the whole request no
    // longer covers it.
    auto withMessageClass = [&](AIDataClass extra) {
        AIGenerationRequest request = declaring(text);
        request.messages.back().dataClasses.insert(std::move(extra));
        return request;
    };
    // The image class is declared on the request and on each attachment, which leaves the number
    // of attachments as the thing under test.
    auto withAttachments = [&](int count) {
        AIGenerationRequest request = declaring({AIDataClass::userText, AIDataClass::image});
        for (int i = 0; i < count; ++i)
            request.imageAttachments.emplace_back(
                "source-" + std::to_string(i), AIImageAttachment::Format::png,
                std::vector<std::uint8_t>{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A},
                std::set<AIDataClass>{AIDataClass::image});
        return request;
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<AIGenerationRequest()> request;
        const char* failure;
        int lookups;
    };
    const std::vector<Case> cases = {
        {"too many attachments", [&] { grant(); }, [&] { return withAttachments(5); },
         "policy-denied", 0},
        {"other feature", [&] { grant(); }, [&] { return declaring(text, "other.feature"); },
         "policy-denied", 0},
        {"undeclared off the device", [&] { grant(); },
         [&] {
             // Leaves the data classes out altogether. That differs from declaring an empty set,
             // which is accepted at the end of this test.
             return AIGenerationRequest::prompt(feature(), std::nullopt, "x", icu::Locale("en"));
         },
         "policy-denied", 0},
        {"message class not declared", [&] { grant(); },
         [&] { return withMessageClass(AIDataClass::health); }, "policy-denied", 0},
        {"class not permitted", [&] { grant(); },
         [&] {
             // Financial data is refused by policy with no lookup, whereas health data further
             // down passes the policy and fails only against the consent record.
             return declaring({AIDataClass::userText, AIDataClass::financial});
         },
         "policy-denied", 0},
        {"no record", [] {}, [&] { return declaring(text); }, "consent-missing", 1},
        {"record of another policy version",
         [&] {
             AIConsentRecord other = grantedRecord();
             other.policyVersion = 2;
             grant(other);
         },
         [&] { return declaring(text); }, "consent-missing", 1},
        {"revoked record",
         [&] {
             AIConsentRecord revoked = grantedRecord();
             revoked.revokedAt = AIDate{1};
             grant(revoked);
         },
         [&] { return declaring(text); }, "consent-missing", 1},
        {"class not consented", [&] { grant(); },
         [&] {
             return declaring({AIDataClass::userText, AIDataClass::health});
         },
         "consent-missing", 1},
        {"lookup cancelled",
         [&] {
             // A real cancellation is passed on as "cancelled". Any other throw tried here, even
             // an AIError that says cancelled, counts as having no consent.
             store->answer = []() -> std::optional<AIConsentRecord> {
                 throw OmbryAsync::CancellationError();
             };
         },
         [&] { return declaring(text); }, "cancelled", 1},
        {"lookup failed",
         [&] { store->answer = []() -> std::optional<AIConsentRecord> { throw AIError::busy(); }; },
         [&] { return declaring(text); }, "consent-missing", 1},
        {"lookup failed as cancelled AIError",
         [&] {
             store->answer = []() -> std::optional<AIConsentRecord> { throw AIError::cancelled(); };
         },
         [&] { return declaring(text); }, "consent-missing", 1},
    };
    for (const Case& c : cases) {
        // Reset first, because the "no record" case arranges nothing and would otherwise inherit
        // the previous answer.
        store->answer = [] { return std::nullopt; };
        c.arrange();
        store->lookups = 0;
        EXPECT_EQ(generated(c.request()), c.failure) << c.name;
        EXPECT_EQ(streamed(c.request()), c.failure) << c.name;
        // Generating and streaming each do their own lookup, so a case listing 1 expects 2; the
        // first decision is not reused for the second call.
        EXPECT_EQ(store->lookups, 2 * c.lookups) << c.name;
        // The base's counters are not reset between cases, so a single leaked call also fails the
        // cases after it.
        EXPECT_EQ(base->generateCalls, 0) << c.name;
        EXPECT_EQ(base->streamCalls, 0) << c.name;
    }
    // With everything in place the same requests reach the base.
    grant();
    EXPECT_EQ(generated(declaring(text)), "no error");
    EXPECT_EQ(streamed(declaring(text)), "no error");
    EXPECT_EQ(generated(declaring({})), "no error");
    // Two generate calls got through, the normal one and the one with an empty declaration; the
    // stream has its own counter.
    EXPECT_EQ(base->generateCalls, 2);
    EXPECT_EQ(base->streamCalls, 1);
}

TEST_F(AIPolicyCheckedModelTest, OnDeviceWithoutConsentAcceptsUndeclaredRequestsAndSkipsTheStore) {
    base->descriptorValue = AIProviderDescriptor::appleOnDevice({AIDataClass::userText});
    // A store that throws makes a stray lookup visible; the count of 0 below confirms that none
    // took place.
    store->answer = []() -> std::optional<AIConsentRecord> { throw AIError::busy(); };
    model = std::make_shared<AIPolicyCheckedModel>(base, feature(), store);
    EXPECT_EQ(generated(promptRequest()), "no error");
    EXPECT_EQ(store->lookups, 0);
    // The same request off the device is refused even though "user-text" is permitted.
    base->descriptorValue = consentingProvider(std::nullopt, AITier::privateCloudCompute);
    EXPECT_EQ(generated(promptRequest()), "policy-denied");
}

// The store has no record here, so these calls succeed without consent.
TEST_F(AIPolicyCheckedModelTest, WhatSendsNoDataPassesStraightThrough) {
    base->availabilityValue = AIAvailability::unavailable(AIUnavailability::modelNotReady);
    base->contextSizeValue = 4096;
    EXPECT_EQ(loop.run(model->availability(icu::Locale("en"))), base->availabilityValue);
    EXPECT_EQ(loop.run(model->contextSize()), 4096);
    EXPECT_EQ(model->descriptor(), base->descriptorValue);
    EXPECT_EQ(store->lookups, 0);
}

TEST_F(AIPolicyCheckedModelTest, PrewarmReachesOnlyAPermittedOnDeviceProvider) {
    // Runs both overloads without catching anything, so a refused prewarm has to end quietly; an
    // exception would fail the test.
    auto prewarm = [&] {
        loop.run(model->prewarm(std::string("be brief"), icu::Locale("en")));
        loop.run(model->prewarm(std::nullopt, icu::Locale("en"), std::string("conversation")));
    };
    // Not on the device: nothing, not even a lookup.
    grant();
    prewarm();
    EXPECT_TRUE(base->prewarmedConversations.empty());
    EXPECT_EQ(store->lookups, 0);

    base->descriptorValue = consentingProvider(3, AITier::onDevice);
    // The empty set of data classes is deliberate: consent for the right tier is enough to
    // prewarm, even when it covers no class of data.
    AIConsentRecord onDevice = grantedRecord("test.feature", "test.provider", {});
    onDevice.tier = AITier::onDevice;
    struct Case {
        const char* name;
        std::function<std::optional<AIConsentRecord>()> answer;
        bool reaches;
    };
    const Case cases[] = {
        {"no record", [] { return std::nullopt; }, false},
        {"lookup throws", []() -> std::optional<AIConsentRecord> { throw AIError::busy(); }, false},
        {"record of another tier", [] { return grantedRecord(); }, false},
        {"record with no data classes", [&] { return onDevice; }, true},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so calls that got through earlier cannot satisfy or spoil the
        // next check.
        base->prewarmedConversations.clear();
        store->answer = c.answer;
        prewarm();
        if (c.reaches) {
            // The unkeyed prewarm reaches the base's keyed one without a conversation.
            EXPECT_EQ(base->prewarmedConversations,
                      (std::vector<std::optional<std::string>>{std::nullopt, "conversation"}))
                << c.name;
        } else {
            EXPECT_TRUE(base->prewarmedConversations.empty()) << c.name;
        }
    }
    EXPECT_EQ(base->prewarmCalls, 0);
}

TEST_F(AIPolicyCheckedModelTest, ACancelledTaskDoesNotPrewarm) {
    base->descriptorValue = AIProviderDescriptor::appleOnDevice({AIDataClass::userText});
    // An uncancelled prewarm runs to its end without waiting. Its trace is cleared next, so only
    // the cancelled task could fill the list again.
    auto started = loop.start(model->prewarm(std::nullopt, icu::Locale("en")));
    EXPECT_TRUE(started.isDone());
    base->prewarmedConversations.clear();
    // Cancel before the task first runs.
    OmbryAsync::Task task =
        OmbryAsync::Task::spawn(model->prewarm(std::nullopt, icu::Locale("en")));
    task.cancel();
    // Gives the cancelled task its chance to run; without this the empty list would prove nothing.
    loop.settle();
    EXPECT_TRUE(base->prewarmedConversations.empty());
}

}  // namespace
