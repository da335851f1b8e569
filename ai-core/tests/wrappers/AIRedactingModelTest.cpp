/*
 * Follows personal data through the redacting wrapper: request texts reach the base with
 * placeholders such as ⟦EMAIL_1⟧, and answers get the originals back from the map built for that
 * request. The base is scripted through answers() or streams(), which also store the request it
 * was handed, so both directions can be compared exactly. The redactor applies the default rules
 * and counts its calls, which lets a test prove that a refusal came before any redaction. Failures
 * are compared as codes.
 */
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "ai-core/redaction/AIPatternRedactor.h"
#include "ai-core/tests/support/AIFakeTool.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "ai-core/wrappers/AIRedactingModel.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using OmbryAsync::Awaitable;
using Event = AITextStreamEvent;
using Object = AIToolValue::Object;

namespace {

// Two different values, so the numbers in the placeholders show which one the redactor met first.
const std::string A = "ann@example.org";
const std::string B = "bob@example.net";

AIToolValue text(std::string value) {
    return AIToolValue::string(std::move(value));
}
AIToolValue number(double value) {
    return AIToolValue::number(value);
}
AIToolValue object(Object members) {
    return AIToolValue::object(std::move(members));
}

// The default rules, counting how often they are asked.
class CountingRedactor final : public AIRedacting {
  public:
    using AIRedacting::redact;
    // Counts before delegating, so an unchanged counter means the redactor was not asked at all.
    // The method is const, which is why calls is mutable.
    std::string redact(std::string_view input, AIReidentificationMap& map) const override {
        ++calls;
        return inner.redact(input, map);
    }
    AIPatternRedactor inner{AIPatternRedactor::defaultRules()};
    mutable std::atomic<int> calls{0};
};

// A scripted base that keeps what it was asked.
class RecordingModel final : public ScriptedTextModel {
  public:
    std::optional<AIGenerationRequest> received;
    std::atomic<int> streamCalls{0};
    std::vector<std::optional<std::string>> prewarmedInstructions;
    std::vector<std::optional<std::string>> prewarmedConversations;

    using ScriptedTextModel::prewarm;
    // Pushes to both lists on each call, so entries at the same index belong to the same prewarm.
    // Arguments that are absent are kept as nullopt and not skipped.
    Awaitable<void> prewarm(std::optional<std::string> instructions, icu::Locale,
                            std::optional<std::string> conversationID) override {
        prewarmedInstructions.push_back(std::move(instructions));
        prewarmedConversations.push_back(std::move(conversationID));
        co_return;
    }
};

class AIRedactingModelTest : public AsyncTest {
  protected:
    std::shared_ptr<RecordingModel> base = std::make_shared<RecordingModel>();
    std::shared_ptr<CountingRedactor> redactor = std::make_shared<CountingRedactor>();

    // Each call builds a new wrapper around the same base and redactor, so their counters keep
    // adding up across wrappers within a test. The maximum is counted in characters, not bytes.
    std::shared_ptr<AIRedactingModel> model(
        bool reidentifies = true,
        AIReidentificationPolicy policy = AIReidentificationPolicy::outsideLinkTargets,
        std::int64_t maximum = 100'000) {
        return std::make_shared<AIRedactingModel>(base, redactor, reidentifies, std::move(policy),
                                                  maximum);
    }
    // The answer is captured by value because the handler runs after this helper has returned.
    // Each generate call overwrites received.
    void answers(AIModelResponse answer) {
        base->onGenerate = [this,
                            answer](AIGenerationRequest request) -> Awaitable<AIModelResponse> {
            received = std::move(request);
            co_return answer;
        };
    }
    // Can be called again within a test to replace the script; the stream counter is not reset by
    // that.
    void streams(std::vector<Event> events) {
        base->onStream = [this, events](AIGenerationRequest request) {
            ++base->streamCalls;
            received = std::move(request);
            return AITextStream(yielding(events));
        };
    }
    // Gives "no error" when the call succeeds, so accepted and refused requests are checked in the
    // same way.
    std::string generateFailure(std::shared_ptr<AIRedactingModel> redacting,
                                AIGenerationRequest request) {
        return failureCode([&] { loop.run(redacting->generate(std::move(request))); });
    }
    // Drains first and then waits for the stream to finish, keeping it alive through both steps.
    Drained run(AITextStream stream) {
        auto drained = loop.run(drain(stream));
        loop.run(stream.waitUntilFinished());
        return drained;
    }
    std::optional<AIGenerationRequest> received;
};

std::vector<std::string> deltas(const Drained& drained) {
    std::vector<std::string> out;
    for (const auto& event : drained.events)
        if (event.kind == Event::Kind::delta) out.push_back(event.text.value_or("<none>"));
    return out;
}

}  // namespace

TEST_F(AIRedactingModelTest, TheBaseReceivesExactlyTheRedactedRequest) {
    // One map serves the whole request, so the first address is ⟦EMAIL_1⟧ here, in the
    // instructions, in the tool arguments and in the schemas alike.
    AIGenerationRequest request = promptRequest("Mail " + A + " and " + B);
    request.instructions = "Reach " + A;
    // The four numbers mark where a number counts as a phone number. Only the positive whole
    // 33612345678 is replaced; 123456, the negative one and the one with a fraction stay numbers.
    request.messages.push_back(AIMessage::assistant(
        "", {toolCall("c1", "send",
                      Object{{"to", text(A)},
                             {"cc", text(B)},
                             {"n", number(33'612'345'678)},
                             {"k", number(123'456)},
                             {"neg", number(-33'612'345'678)},
                             {"half", number(12'345'678.5)},
                             {"nested", object({{"x", text("call 06 12 34 56 78")}})}})}));
    // This text already looks like a placeholder. Its brackets are changed to plain ones,
    // otherwise a later answer repeating it would be turned into a real address.
    request.messages.push_back(AIMessage::tool("c1", "send", "⟦EMAIL_1⟧ as typed", {}));
    // The schema mixes parts that must survive with parts that must not arrive. "$schema", both
    // "default" entries and the property "flag", whose schema is just true, are absent from the
    // expected result below.
    AIJSONSchema parameters{Object{
        {"type", text("object")},
        {"$schema", text("https://json-schema.org/draft/2020-12/schema")},
        {"default", object({{"to", text(A)}})},
        {"description", text("Mail for " + B)},
        {"required", AIToolValue::array({text("to")})},
        {"properties",
         object({{"to", object({{"type", text("string")},
                                {"description", text("like " + A)},
                                {"default", text(A)}})},
                 {"flag", AIToolValue::boolean(true)},
                 {"list", object({{"type", text("array")},
                                  {"items", object({{"type", text("string")},
                                                    {"title", text(B)},
                                                    {"enum", AIToolValue::array(
                                                                 {text(A), number(7)})}})}})}})}}};
    request.tools.push_back(AIToolDefinition{"send", "Sends to " + A, parameters});
    request.responseFormat =
        AIResponseFormat("out", AIJSONSchema{Object{{"type", text("object")}, {"title", text(A)}}});
    // Set only so that the check further down can show it is removed before the base sees the
    // request.
    request.toolExecution = AIToolExecution{nullptr, AITurnID{7}, {}};
    answers(response("done"));
    auto redacting = model();
    loop.run(redacting->generate(request));
    // Stops the test here if the base was never called, since the next line dereferences the
    // optional.
    ASSERT_TRUE(received);
    const AIGenerationRequest& sent = *received;
    EXPECT_EQ(sent.instructions, "Reach ⟦EMAIL_1⟧");
    ASSERT_EQ(sent.messages.size(), 3u);
    EXPECT_EQ(sent.messages[0].content, "Mail ⟦EMAIL_1⟧ and ⟦EMAIL_2⟧");
    ASSERT_EQ(sent.messages[1].toolCalls.size(), 1u);
    // Call ids pass unchanged because the tool message points back to its call by the same "c1".
    EXPECT_EQ(sent.messages[1].toolCalls[0].id, "c1");
    // A replaced number changes type: "n" went in as a number and arrives as a string, since a
    // placeholder is text.
    EXPECT_EQ(sent.messages[1].toolCalls[0].arguments,
              (Object{{"to", text("⟦EMAIL_1⟧")},
                      {"cc", text("⟦EMAIL_2⟧")},
                      {"n", text("⟦PHONE_1⟧")},
                      {"k", number(123'456)},
                      {"neg", number(-33'612'345'678)},
                      {"half", number(12'345'678.5)},
                      {"nested", object({{"x", text("call ⟦PHONE_2⟧")}})}}));
    EXPECT_EQ(sent.messages[2].content, "[EMAIL_1] as typed");
    EXPECT_EQ(sent.messages[2].toolCallID, "c1");
    ASSERT_EQ(sent.tools.size(), 1u);
    EXPECT_EQ(sent.tools[0].name, "send");
    EXPECT_EQ(sent.tools[0].description, "Sends to ⟦EMAIL_1⟧");
    // Redaction reaches into nested schemas: titles, descriptions and the strings of an "enum" are
    // replaced, while the number 7 and the property names remain.
    EXPECT_EQ(
        sent.tools[0].parameters.raw,
        (Object{{"type", text("object")},
                {"description", text("Mail for ⟦EMAIL_2⟧")},
                {"required", AIToolValue::array({text("to")})},
                {"properties",
                 object({{"to", object({{"type", text("string")},
                                        {"description", text("like ⟦EMAIL_1⟧")}})},
                         {"list", object({{"type", text("array")},
                                          {"items", object({{"type", text("string")},
                                                            {"title", text("⟦EMAIL_2⟧")},
                                                            {"enum", AIToolValue::array(
                                                                         {text("⟦EMAIL_1⟧"),
                                                                          number(7)})}})}})}})}}));
    ASSERT_TRUE(sent.responseFormat);
    EXPECT_EQ(sent.responseFormat->name(), "out");
    EXPECT_EQ(sent.responseFormat->schema().raw,
              (Object{{"type", text("object")}, {"title", text("⟦EMAIL_1⟧")}}));
    EXPECT_FALSE(sent.toolExecution);
    EXPECT_EQ(sent.feature, request.feature);
    EXPECT_EQ(sent.locale, request.locale);
}

TEST_F(AIRedactingModelTest, ToolArgumentsAreVisitedByAscendingName) {
    AIGenerationRequest request = promptRequest("no personal data");
    // "to" is written first but "cc" is visited first, so the second address gets ⟦EMAIL_1⟧ and
    // the first gets ⟦EMAIL_2⟧. A fixed order keeps the numbering predictable.
    request.messages.push_back(
        AIMessage::assistant("", {toolCall("c1", "send", {{"to", text(A)}, {"cc", text(B)}})}));
    auto [sent, map] = model()->redactRequest(request);
    EXPECT_EQ(sent.messages[1].toolCalls[0].arguments,
              (Object{{"cc", text("⟦EMAIL_1⟧")}, {"to", text("⟦EMAIL_2⟧")}}));
    // The map is keyed by placeholder and holds the original text.
    EXPECT_EQ(map.originals().at("⟦EMAIL_1⟧"), B);
    // Redacted names that come out equal keep the later one's value.
    AIReidentificationMap names;
    // Both names become "[x]" once the special brackets are neutralised. The plain bracket sorts
    // first, so the value 2 of the later name wins.
    AIToolValue merged =
        model()->redactToolValue(object({{"[x]", number(1)}, {"⟦x⟧", number(2)}}), names);
    EXPECT_EQ(merged, object({{"[x]", number(2)}}));
}

TEST_F(AIRedactingModelTest, SizeLimitIsCheckedBeforeAnyRedaction) {
    answers(response("ok"));
    AIGenerationRequest request =
        promptRequest(std::string(9, 'x') + "\u00E9");  // 10 characters, 11 bytes
    EXPECT_EQ(
        generateFailure(model(true, AIReidentificationPolicy::outsideLinkTargets, 10), request),
        "no error");
    EXPECT_EQ(base->generateCalls, 1);
    // Remembers the count after the accepted call; the refused one below must leave it unchanged.
    int redactions = redactor->calls;
    EXPECT_EQ(
        generateFailure(model(true, AIReidentificationPolicy::outsideLinkTargets, 9), request),
        "provider.request-too-large");
    EXPECT_EQ(redactor->calls, redactions);
    EXPECT_EQ(base->generateCalls, 1);
    // A limit below 1 is raised to 1. That is why a limit of 0 accepts "x" and refuses "xy" in the
    // checks that follow.
    EXPECT_EQ(
        model(true, AIReidentificationPolicy::outsideLinkTargets, -5)->maximumInputCharacters(), 1);
    EXPECT_EQ(generateFailure(model(true, AIReidentificationPolicy::outsideLinkTargets, 0),
                              promptRequest("x")),
              "no error");
    EXPECT_EQ(generateFailure(model(true, AIReidentificationPolicy::outsideLinkTargets, 0),
                              promptRequest("xy")),
              "provider.request-too-large");
}

TEST_F(AIRedactingModelTest, BadToolCallsAndUnredactableTextsAreRefused) {
    answers(response("ok"));
    AIGenerationRequest bad = promptRequest("x");
    // A blank call id in the history makes the request itself bad, so it is refused before the
    // base is called.
    bad.messages.push_back(AIMessage::assistant("", {toolCall(" ", "send")}));
    EXPECT_EQ(generateFailure(model(), bad), "provider.bad-request");
    // Builds about 1.5 million characters with an '@' at every 70th place, a text the redactor
    // gives up on. The limit is raised to 4,000,000 so that the size check does not refuse it
    // first, and the request must fail instead of going out unredacted.
    std::string expensive;
    for (std::size_t i = 0; i < 3 * 512 * 1024; ++i)
        expensive += i % 70 == 69 ? '@' : i % 3 ? 'a' : '-';
    EXPECT_EQ(generateFailure(model(true, AIReidentificationPolicy::outsideLinkTargets, 4'000'000),
                              promptRequest(expensive)),
              "provider.bad-request");
    // Covers both refusals above: neither request was sent.
    EXPECT_EQ(base->generateCalls, 0);
    AIModelResponse badAnswer = response("ok");
    badAnswer.toolCalls.push_back(toolCall("", "send"));
    answers(badAnswer);
    // The same kind of fault in the answer gets a different code, because here the provider's
    // response is invalid and not the caller's request.
    EXPECT_EQ(generateFailure(model(), promptRequest("x")), "provider.invalid-response");
}

TEST_F(AIRedactingModelTest, AnswersComeBackReidentified) {
    // Holds the placeholder twice, once in running text and once as a link target, so the two
    // policies give different results.
    AIModelResponse answer = response("Write to ⟦EMAIL_1⟧ today, [m](mailto:⟦EMAIL_1⟧)");
    answer.toolCalls.push_back(
        toolCall("c1", "send",
                 {{"to", text("⟦EMAIL_1⟧")},
                  {"link", text("mailto:⟦EMAIL_1⟧")},
                  {"⟦EMAIL_1⟧", AIToolValue::array({text("⟦EMAIL_1⟧ x")})}}));
    answer.modelVersion = "v1";
    answers(answer);
    // With this policy the link target is restored too; the default used further down leaves the
    // placeholder inside "mailto:".
    auto everywhere = model(true, AIReidentificationPolicy::everywhere);
    AIModelResponse got = loop.run(everywhere->generate(promptRequest("to " + A)));
    EXPECT_EQ(got.text, "Write to " + A + " today, [m](mailto:" + A + ")");
    ASSERT_EQ(got.toolCalls.size(), 1u);
    // Tool arguments always use "outside-link-targets".
    EXPECT_EQ(got.toolCalls[0].arguments, (Object{{"to", text(A)},
                                                  {"link", text("mailto:⟦EMAIL_1⟧")},
                                                  {A, AIToolValue::array({text(A + " x")})}}));
    EXPECT_EQ(got.modelVersion, "v1");
    AIModelResponse outside = loop.run(model()->generate(promptRequest("to " + A)));
    EXPECT_EQ(outside.text, "Write to " + A + " today, [m](mailto:⟦EMAIL_1⟧)");
    // With re-identification off the answer keeps its placeholders, in the text and in the tool
    // calls.
    AIModelResponse kept = loop.run(model(false)->generate(promptRequest("to " + A)));
    EXPECT_EQ(kept.text, answer.text);
    EXPECT_EQ(kept.toolCalls, answer.toolCalls);
    // A placeholder the user wrote was neutralised and is never restored.
    answers(response("[EMAIL_1] ⟦EMAIL_1⟧"));
    // The typed placeholder goes out as "[EMAIL_1]", which leaves ⟦EMAIL_1⟧ free for the real
    // address. Of the two forms in the answer, only the second is therefore replaced.
    EXPECT_EQ(loop.run(model()->generate(promptRequest("⟦EMAIL_1⟧ and " + A))).text,
              "[EMAIL_1] " + A);
}

TEST_F(AIRedactingModelTest, StreamsAreReidentifiedAndTheHeldTailIsFlushedInBothCompletionForms) {
    AIModelResponse full = response("Write to ⟦EMAIL_1⟧.");
    full.toolCalls.push_back(toolCall("c1", "send", {{"to", text("⟦EMAIL_1⟧")}}));
    // The placeholder is cut across two deltas. "Write to " can go out at once, but "⟦EM" may be
    // the start of a placeholder and has to wait for the rest.
    streams({Event::delta("Write to ⟦EM"), Event::delta("AIL_1⟧."),
             Event::toolCalls({toolCall("c1", "send", {{"to", text("⟦EMAIL_1⟧")}})}),
             Event::completed(full)});
    Drained withResponse = run(model()->stream(promptRequest("to " + A)));
    EXPECT_EQ(withResponse.failure, "");
    EXPECT_EQ(deltas(withResponse), (std::vector<std::string>{"Write to ", A + "."}));
    // The second delta was held back whole (the empty delta is dropped) until the completion.
    ASSERT_EQ(withResponse.events.size(), 4u);
    // The tool calls overtake the held text, so the four events arrive as delta, tool calls,
    // delta, completion.
    ASSERT_EQ(withResponse.events[1].kind, Event::Kind::toolCalls);
    EXPECT_EQ(withResponse.events[1].calls,
              (std::vector<AIToolCall>{toolCall("c1", "send", {{"to", text(A)}})}));
    EXPECT_EQ(withResponse.events[2].text, A + ".");
    ASSERT_TRUE(withResponse.events[3].response);
    EXPECT_EQ(withResponse.events[3].response->text, "Write to " + A + ".");
    EXPECT_EQ(withResponse.events[3].response->toolCalls[0].arguments, (Object{{"to", text(A)}}));
    // The streaming path redacts the outgoing request just as generate does.
    EXPECT_EQ(received->messages[0].content, "to ⟦EMAIL_1⟧");

    // A completion without a response: the held tail still goes out first.
    streams({Event::delta("Write to ⟦EMAIL_1⟧."), Event::completed(std::nullopt)});
    Drained withoutResponse = run(model()->stream(promptRequest("to " + A)));
    EXPECT_EQ(withoutResponse.failure, "");
    // Even a placeholder that arrives whole in one delta is split off and held until the
    // completion, so the output is the same two deltas as before.
    EXPECT_EQ(deltas(withoutResponse), (std::vector<std::string>{"Write to ", A + "."}));
    // Stops before back(), which must not be called on an empty vector.
    ASSERT_FALSE(withoutResponse.events.empty());
    EXPECT_EQ(withoutResponse.events.back().kind, Event::Kind::completed);

    // Without re-identification the deltas pass unchanged.
    streams({Event::delta("Write to ⟦EM"), Event::delta("AIL_1⟧."),
             Event::completed(response("Write to ⟦EMAIL_1⟧."))});
    Drained plain = run(model(false)->stream(promptRequest("to " + A)));
    EXPECT_EQ(deltas(plain), (std::vector<std::string>{"Write to ⟦EM", "AIL_1⟧."}));
}

TEST_F(AIRedactingModelTest, StreamFailuresEndTheStream) {
    streams({Event::delta("x")});
    // Four characters against a limit of 3. The failure is delivered by draining the stream, and
    // the base's stream is never opened.
    Drained tooLarge = run(model(true, AIReidentificationPolicy::outsideLinkTargets, 3)
                               ->stream(promptRequest("abcd")));
    EXPECT_EQ(tooLarge.failure, "provider.request-too-large");
    EXPECT_TRUE(tooLarge.events.empty());
    EXPECT_EQ(base->streamCalls, 0);
    // The first delta is valid and has already gone out when the bad call arrives, so the consumer
    // keeps "a" and then sees the stream fail.
    streams({Event::delta("a"), Event::toolCalls({toolCall("", "send")})});
    Drained badCalls = run(model()->stream(promptRequest("x")));
    EXPECT_EQ(badCalls.failure, "provider.invalid-response");
    EXPECT_EQ(deltas(badCalls), (std::vector<std::string>{"a"}));
    // A completion that stopped at the length limit is reported as a failure, not as a normal end.
    streams({Event::delta("a"), Event::completed(response("a", AIFinishReason::length))});
    EXPECT_EQ(run(model()->stream(promptRequest("x"))).failure, "output-truncated");
}

TEST_F(AIRedactingModelTest, PrewarmSendsOnlyRedactedInstructions) {
    // The limit of 20 is exact: "Help " is 5 characters and the address 15, so the first prewarm
    // just fits. It is measured on the original text, since the redacted form is shorter.
    auto redacting = model(true, AIReidentificationPolicy::outsideLinkTargets, 20);
    loop.run(redacting->prewarm(std::string("Help " + A), icu::Locale("en")));
    loop.run(redacting->prewarm(std::nullopt, icu::Locale("en"), std::string("conv-1")));
    // One character too long, so the whole prewarm is dropped without an error: neither its
    // instructions nor "conv-2" reaches the base.
    loop.run(redacting->prewarm(std::string(21, 'x'), icu::Locale("en"), std::string("conv-2")));
    EXPECT_EQ(base->prewarmedInstructions, (std::vector<std::optional<std::string>>{
                                               std::string("Help ⟦EMAIL_1⟧"), std::nullopt}));
    EXPECT_EQ(base->prewarmedConversations,
              (std::vector<std::optional<std::string>>{std::nullopt, std::string("conv-1")}));
}

// Availability, context size, descriptor and the incremental flag are read from the base, so the
// wrapper must report whatever is set there.
TEST_F(AIRedactingModelTest, EverythingThatSendsNoTextIsForwarded) {
    base->incremental = true;
    base->contextSizeValue = 4096;
    base->availabilityValue = AIAvailability::unavailable(AIUnavailability::modelNotReady);
    auto redacting = model();
    EXPECT_EQ(redacting->descriptor(), base->descriptor());
    EXPECT_TRUE(redacting->streamsIncrementally());
    EXPECT_EQ(loop.run(redacting->contextSize()), 4096);
    EXPECT_EQ(loop.run(redacting->availability(icu::Locale("en"))), base->availabilityValue);
    // Wrappers stack: the inner model sees the outer placeholder neutralised, and the outer one
    // restores the answer.
    auto stacked = std::make_shared<AIRedactingModel>(redacting, redactor, true,
                                                      AIReidentificationPolicy::everywhere, 100);
    // The outer wrapper sends ⟦EMAIL_1⟧, which the inner one turns into "[EMAIL_1]" without
    // recording an original. The base's ⟦EMAIL_1⟧ therefore passes the inner wrapper unchanged,
    // and the outer map restores the address.
    answers(response("ok ⟦EMAIL_1⟧"));
    EXPECT_EQ(loop.run(stacked->generate(promptRequest("to " + A))).text, "ok " + A);
    EXPECT_EQ(received->messages[0].content, "to [EMAIL_1]");
}
