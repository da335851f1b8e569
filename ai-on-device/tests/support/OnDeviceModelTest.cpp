// The on-device model on the local runtime with the tiny generated model: availability while the
// file is absent, loading and loaded; schema-shaped answers; a tool call; cancellation.
#include <gtest/gtest.h>

#include <mutex>
#include <regex>

#include "ai-core/gate/AIToolGate.h"
#include "ai-on-device/schema/DynamicSchemaConversion.h"
#include "ai-on-device/support/AppleModelSupport.h"
#include "ai-on-device/tests/support/OnDeviceTestSupport.h"
#include "ai-on-device/tests/support/TinyModel.h"
#include "ai-on-device/tools/BridgedTool.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/foundation_models/LanguageModelSession.h"
#include "platform/foundation_models/LocalLanguageModelBackend.h"
#include "platform/local_runtime/ProcessorSupport.h"

namespace VarekAIFoundationModels {
namespace {

using namespace OmbryFoundationModels;
using VarekAICore::AIJSONSchema;
using VarekAICore::AILocalePolicy;
using VarekAICore::AIToolValue;

// Work that the model session hands back as awaitables is driven by loop on the test's own thread.
// The policy lists English and French, which is what the locale checks below depend on.
class OnDeviceModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so no model is loaded on a
        // processor the runtime does not support.
        if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    }
    std::shared_ptr<SystemLanguageModel> loadedModel() {
        auto model = Testing::loadedTinyModel();
        // A non-fatal check, because the ASSERT macros return without a value and cannot be used
        // in a function that returns one. On a load timeout the caller still gets null.
        EXPECT_TRUE(model);
        return model;
    }

    OmbryAsync::ManualRunLoop loop;
    const AILocalePolicy policy{{"en", "fr"}};
};

TEST_F(OnDeviceModelTest, NotReadyUntilTheFileIsLoaded) {
    std::mutex mutex;
    std::optional<std::filesystem::path> file;
    // The closure reads file afresh at each call and under the mutex, so the assignments below
    // reach the backend's next reading without a data race, whichever thread asks.
    auto backend = LocalLanguageModelBackend::make([&] {
        const std::lock_guard lock(mutex);
        return file;
    });
    const SystemLanguageModel model(backend);
    const icu::Locale english("en", "US");
    const auto modelNotReady =
        VarekAICore::AIAvailability::unavailable(VarekAICore::AIUnavailability::modelNotReady);
    EXPECT_EQ(AppleModelSupport::onDeviceAvailability(model, english, policy), modelNotReady);
    {
        const std::lock_guard lock(mutex);
        // A path is now given but no file is there. That must look the same to the caller as
        // having no path at all.
        file = "/nonexistent/model.gguf";
    }
    EXPECT_EQ(AppleModelSupport::onDeviceAvailability(model, english, policy), modelNotReady);
    {
        const std::lock_guard lock(mutex);
        file = OMBRY_TINY_MODEL;
    }
    // The first question starts the loading; the model is not ready until it has finished.
    EXPECT_EQ(AppleModelSupport::onDeviceAvailability(model, english, policy), modelNotReady);
    // The condition repeats the availability question every 5 milliseconds for at most 60 seconds,
    // so a load that fails ends the test instead of hanging it.
    ASSERT_TRUE(Testing::waitUntil([&] {
        return AppleModelSupport::onDeviceAvailability(model, english, policy).isAvailable();
    }));
    // Asked after loading, so the refusal can come from the locale alone: German is not among the
    // policy's two languages.
    EXPECT_EQ(
        AppleModelSupport::onDeviceAvailability(model, icu::Locale("de", "DE"), policy),
        VarekAICore::AIAvailability::unavailable(VarekAICore::AIUnavailability::unsupportedLocale));
    EXPECT_TRUE(model.supportsLocale(icu::Locale("fr", "CA")));
    EXPECT_GT(model.contextSize().value_or(0), 0);
    const auto tokens = loop.runAndWait(model.tokenCount("hello world"));
    // A range instead of an exact count: two words may give two tokens, or three if the tokenizer
    // adds or splits one.
    EXPECT_GE(tokens, 2);
    EXPECT_LE(tokens, 3);
}

TEST_F(OnDeviceModelTest, StructuredAnswersParseConformAndRepeat) {
    // The schema mixes a free string, an integer, a string limited to two values and an array of
    // one to two strings, so one answer exercises several kinds of constraint.
    const auto schema = AIJSONSchema::object(
        {{"name", AIJSONSchema::string()},
         {"count", AIJSONSchema::integer()},
         {"kind", AIJSONSchema::string(std::nullopt, std::vector<std::string>{"file", "folder"})},
         {"tags", AIJSONSchema::array(AIJSONSchema::string(), 1, 2)}});
    const auto model = loadedModel();
    std::optional<std::string> first;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each attempt gets its own session, so the second prompt carries nothing over from the
        // first and the two answers can be compared for equality.
        LanguageModelSession session(model, {}, "Answer in JSON.");
        GenerationOptions options;
        options.maximumResponseTokens = 1024;
        const auto response = loop.runAndWait(session.respond(
            "Describe the file notes.txt.", makeGenerationSchema(schema, "answer"), options));
        // Fatal, so that text which is not a structured answer is printed here and does not reach
        // the JSON parser.
        ASSERT_TRUE(response.generated) << response.content;
        const auto value = AIToolValue::parseJSON(response.content);
        EXPECT_TRUE(AIJSONSchema::validates(value, 0, schema)) << response.content;
        EXPECT_GT(response.usage.output.totalTokenCount, 0);
        if (first) {
            EXPECT_EQ(response.content, *first);
        }
        first = response.content;
    }
}

// A read-only tool of the real gate, called through a grammar that makes the model call it.
class NoteTool final : public VarekAICore::AITool {
  public:
    std::string name() const override { return "read_note"; }
    VarekAICore::AIToolEffect effect() const override {
        return VarekAICore::AIToolEffect::readOnly;
    }
    std::set<VarekAICore::AIDataClass> dataClasses() const override {
        return {VarekAICore::AIDataClass::noUserData};
    }
    std::string description() const override { return "reads a note"; }
    VarekAICore::AIJSONSchema parameters() const override {
        return AIJSONSchema::object({{"path", AIJSONSchema::string()}});
    }
    std::optional<std::string> preview(const AIToolValue::Object&) const override { return {}; }
    OmbryAsync::Awaitable<VarekAICore::AIToolOutput> execute(
        AIToolValue::Object arguments) override {
        // Each run leaves its path here, so the size of the list is the number of runs. The
        // dereference relies on path being present as a string, as parameters() demands.
        paths.push_back(*arguments.at("path").stringValue());
        co_return VarekAICore::AIToolOutput("the note says hello", {});
    }
    std::vector<std::string> paths;
};

TEST_F(OnDeviceModelTest, AForcedToolCallRunsTheToolOnce) {
    auto note = std::make_shared<NoteTool>();
    auto gate = VarekAICore::AIToolGate::make(
        {note}, std::make_shared<VarekAICore::AIConfirmationAuthority>());
    const auto turn = loop.run(gate->beginTurn());
    // The set of permitted data classes is empty. That is enough for this tool, which declares
    // noUserData.
    auto box = std::make_shared<ToolContextBox>(VarekAICore::AIToolExecution{gate, turn, {}});
    auto tool = std::make_shared<BridgedTool>(note->definition(), box);
    LanguageModelSession session(loadedModel(), {tool}, "Use the tools.");
    GenerationOptions options;
    options.maximumResponseTokens = 64;
    // The grammar fixes the whole call except the file name, for example {"name": "read_note",
    // "arguments": {"path": "abc.txt"}} between the tool_call tags. The tiny model therefore
    // cannot answer with prose or name another tool.
    options.toolCallGrammar =
        "root ::= \"<tool_call>\\n{\\\"name\\\": \\\"read_note\\\", \\\"arguments\\\": "
        "{\\\"path\\\": \\\"\" [a-z]{1,8} \".txt\\\"}}\\n</tool_call>\"\n";
    LanguageModelSession::Response response;
    try {
        // Two rounds with the tools' description in the prompt: slow on a loaded machine.
        response =
            loop.startAndWait(session.respond("Read my note.", options), std::chrono::seconds(600))
                .take();
    } catch (const ToolCallError& error) {
        // ToolCallError wraps what the tool threw. Rethrowing the inner exception inside
        // failureCode puts its code into the failure message.
        FAIL() << Testing::failureCode([&] { std::rethrow_exception(error.underlyingError()); });
    }
    ASSERT_EQ(note->paths.size(), 1u);
    EXPECT_TRUE(std::regex_match(note->paths[0], std::regex("[a-z]{1,8}\\.txt"))) << note->paths[0];
    const auto executed = box->current().interceptor->executed();
    // One run records two messages, the assistant's call at index 0 and the tool's output at index
    // 1.
    ASSERT_EQ(executed.size(), 2u);
    EXPECT_EQ(executed[1].content, "the note says hello");
    ASSERT_GE(response.transcriptEntries.size(), 3u);
    EXPECT_EQ(response.transcriptEntries[1].text, "the note says hello");
}

TEST_F(OnDeviceModelTest, CancellationEndsTheAnswer) {
    const auto model = loadedModel();
    LanguageModelSession session(model, {}, std::nullopt);
    GenerationOptions options;
    options.maximumResponseTokens = 2048;
    // start() returns without waiting for the answer, which leaves room to cancel it. The large
    // token limit makes it unlikely that the story ends by itself first.
    auto started = loop.start(session.respond("Write a long story.", options));
    started.task.cancel();
    // Cancelling is a request, so the test waits for the task to finish before it reads the
    // result.
    const auto ended = loop.startAndWait(started.task.finished());
    ASSERT_TRUE(started.isDone());
    EXPECT_THROW(started.take(), OmbryAsync::CancellationError);
    EXPECT_FALSE(session.isResponding());
    // The model still answers afterwards.
    options.maximumResponseTokens = 4;
    // The same session is used again, which shows that cancellation did not leave it stuck in the
    // responding state. Four tokens keep this short.
    EXPECT_NO_THROW(loop.runAndWait(session.respond("Hi.", options)));
}

}  // namespace
}  // namespace VarekAIFoundationModels
