/*
 * Drives whole sessions over two kinds of backend: one that replays scripted turns, and the local
 * one with a scripted runtime model under it. The first pair of tests covers the transcript, the
 * one-request-at-a-time rule and the wrapping of tool errors. The second pair covers reloading and
 * the parsing of tool calls from model text. Session coroutines are run by the fixture's loop,
 * while the local backend's loading is awaited by polling against a deadline.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/async/ManualRunLoop.h"
#include "platform/foundation_models/LanguageModelSession.h"
#include "platform/foundation_models/LocalLanguageModelBackend.h"
#include "platform/foundation_models/ScriptedLanguageModelBackend.h"
#include "platform/local_runtime/LocalLMFailure.h"
#include "platform/local_runtime/ProcessorSupport.h"
#include "platform/local_runtime/ScriptedLanguageModel.h"

namespace OmbryFoundationModels {
namespace {

using Schema = DynamicGenerationSchema;

// A tool that records its arguments and answers with a fixed text.
class RecordingTool final : public Tool {
  public:
    explicit RecordingTool(std::string name)
        : name_(std::move(name)),
          schema_(Schema::object(
                      "args_1", std::nullopt,
                      {{"path", std::nullopt,
                        std::make_shared<const Schema>(Schema::value(Schema::ValueType::string)),
                        false}}),
                  {}) {}
    std::string name() const override { return name_; }
    std::string description() const override { return "reads a file"; }
    const GenerationSchema& parameters() const override { return schema_; }
    // The body never awaits, so the lock is not held across a suspension, and calls made at the
    // same time append one after another.
    OmbryAsync::Awaitable<std::string> call(GeneratedContent arguments) override {
        const std::lock_guard lock(mutex_);
        calls.push_back(arguments.jsonString());
        co_return "contents of the file";
    }
    // Guards calls while tools run. The tests read calls without it, once the response has ended.
    std::mutex mutex_;
    std::vector<std::string> calls;

  private:
    std::string name_;
    GenerationSchema schema_;
};

// GoogleTest builds a new fixture for each test, so turns left in one script cannot leak into the
// next test.
class LanguageModelSessionTest : public ::testing::Test {
  protected:
    OmbryAsync::ManualRunLoop loop;
    std::shared_ptr<ScriptedLanguageModelBackend> scripted =
        std::make_shared<ScriptedLanguageModelBackend>();
};

TEST_F(LanguageModelSessionTest, TurnsGrowTheTranscriptAndOneRunsAtATime) {
    auto model = std::make_shared<SystemLanguageModel>(scripted);
    LanguageModelSession session(model, {}, "be brief");
    // While this is unsettled the first response cannot finish, which is what makes the next
    // request overlap it.
    auto hold = OmbryAsync::OneShot<bool>::make();
    ScriptedLanguageModelBackend::Turn held;
    held.snapshots = {"Hel", "Hello"};
    held.hold = hold;
    scripted->addTurn(held);
    scripted->addAnswer("second");

    // Started but not run to its end: the turn it takes stops at the hold.
    auto first = loop.start(session.respond("hi"));
    EXPECT_TRUE(session.isResponding());
    try {
        // The refused request must not use up a turn or enter the transcript. The later checks
        // rely on both: "second" is still there for the next request, and the entry count has no
        // place for "again".
        loop.run(session.respond("again"));
        ADD_FAILURE();
    } catch (const GenerationError& error) {
        EXPECT_EQ(error.failureCase(), GenerationErrorCase::concurrentRequests);
    }
    hold->resolve(true);
    loop.settle();
    ASSERT_TRUE(first.isDone());
    // The held turn has no text of its own, so the answer is its last snapshot.
    EXPECT_EQ(first.take().content, "Hello");
    EXPECT_FALSE(session.isResponding());
    EXPECT_EQ(loop.run(session.respond("more")).content, "second");
    const auto entries = session.transcript().entries;
    // One instructions entry plus a prompt and a response for each of two turns makes 5. The
    // assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0], TranscriptEntry::of(TranscriptEntry::Kind::instructions, "be brief"));
    EXPECT_EQ(entries[1], TranscriptEntry::of(TranscriptEntry::Kind::prompt, "hi"));
    EXPECT_EQ(entries[4], TranscriptEntry::of(TranscriptEntry::Kind::response, "second"));
    // The second request carried the first turn as history.
    EXPECT_EQ(scripted->requests().back().history.entries.size(), 3u);

    // Under a schema, an answer that is not JSON is a parsing error; a failure passes through.
    scripted->addAnswer("not json");
    EXPECT_THROW(loop.run(session.respond(
                     "x", GenerationSchema(Schema::value(Schema::ValueType::integer), {}))),
                 GeneratedContentParsingError);
    scripted->addFailure(
        std::make_exception_ptr(LanguageModelError(LanguageModelErrorCase::refusal)));
    EXPECT_THROW(loop.run(session.respond("x")), LanguageModelError);
    // A failed response must also free the session, or each later request would be refused as
    // concurrent.
    EXPECT_FALSE(session.isResponding());
}

TEST_F(LanguageModelSessionTest, ScriptedToolCallsRunConcurrentlyAndFailuresAreWrapped) {
    auto tool = std::make_shared<RecordingTool>("read_file");
    LanguageModelSession session(std::make_shared<SystemLanguageModel>(scripted), {tool},
                                 std::nullopt);
    ScriptedLanguageModelBackend::Turn turn;
    turn.text = "done";
    turn.concurrentToolCalls = true;
    // Each call gets its own path, so index 2 sends {"path":"f2"}.
    for (int index = 0; index < 4; ++index)
        turn.toolCalls.push_back({"read_file", R"({"path":"f)" + std::to_string(index) + R"("})"});
    scripted->addTurn(turn);
    EXPECT_EQ(loop.runAndWait(session.respond("go")).content, "done");
    // Only the number is compared, since concurrent calls may be recorded in any order.
    EXPECT_EQ(tool->calls.size(), 4u);
    ScriptedLanguageModelBackend::Turn broken;
    // The unclosed array fails while the arguments are parsed, before the tool is called. This
    // turn takes the sequential path, and the error still names the tool and carries the parsing
    // error inside.
    broken.toolCalls = {{"read_file", "[1"}};
    scripted->addTurn(broken);
    try {
        loop.run(session.respond("go"));
        ADD_FAILURE();
    } catch (const ToolCallError& error) {
        EXPECT_EQ(error.toolName(), "read_file");
        EXPECT_THROW(std::rethrow_exception(error.underlyingError()), GeneratedContentParsingError);
    }
}

// A load that failed because the runtime module was not there is tried again by the next
// availability check (the runtime's build may have ended since); any other failure stays.
TEST_F(LanguageModelSessionTest, LocalBackendLoadsAgainOnlyWhileTheRuntimeIsMissing) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    using Case = OmbryLocalLM::LocalLMFailureCase;
    // Each row pairs the failure of the first load with whether a later check may recover from it.
    const struct {
        Case firstFailure;
        bool comesUp;
    } cases[] = {{Case::runtimeNotBuilt, true},
                 {Case::runtimeMismatch, true},
                 {Case::modelLoadFailed, false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(static_cast<int>(each.firstFailure));
        // Atomic because the loader may run on another thread while the test reads the count. It
        // is declared before the backend, whose loader holds a reference to it, so it outlives the
        // backend object.
        std::atomic<int> loads = 0;
        auto backend = LocalLanguageModelBackend::make(
            [] { return std::optional<std::filesystem::path>("/proc/self/exe"); },
            [&](const std::filesystem::path&) -> std::shared_ptr<OmbryLocalLM::LanguageModel> {
                // The old value is compared, so only the first load throws and the second one
                // returns a model.
                if (loads++ == 0) throw OmbryLocalLM::LocalLMFailure(each.firstFailure);
                return std::make_shared<OmbryLocalLM::ScriptedLanguageModel>();
            });
        // A failure that stays is given a while to be (wrongly) retried.
        const auto deadline =
            std::chrono::steady_clock::now() +
            (each.comesUp ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(250));
        // The polling is part of the test: each check of availability is also the chance for a
        // failed load to be tried again.
        while (!backend->availability().isAvailable() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(backend->availability().isAvailable(), each.comesUp);
        // Two loads are the failure and the retry that worked. For a failure that stays, a count
        // of one shows that repeated checks did not load again.
        EXPECT_EQ(loads, each.comesUp ? 2 : 1);
    }
}

// The local backend's tool-call form on a scripted runtime model: blocks are parsed and given to
// the tool, the output goes back, and malformed blocks fail the response.
TEST_F(LanguageModelSessionTest, LocalBackendParsesToolCallBlocks) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    // The test keeps its own pointer to the model the loader returns, to add answers and read the
    // recorded calls.
    auto runtime = std::make_shared<OmbryLocalLM::ScriptedLanguageModel>();
    auto backend = LocalLanguageModelBackend::make(
        [] { return std::optional<std::filesystem::path>("/proc/self/exe"); },
        [runtime](const std::filesystem::path&) { return runtime; });
    auto model = std::make_shared<SystemLanguageModel>(backend);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!model->isAvailable() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Nothing below can work without a loaded model, so the test stops here if the deadline
    // passed.
    ASSERT_TRUE(model->isAvailable());

    auto tool = std::make_shared<RecordingTool>("read_file");
    LanguageModelSession session(model, {tool}, "help");
    // The block arrives in three pieces, tag, JSON and closing tag, so it has to be joined before
    // it can be parsed. The answer added next is for the second run, after the tool's output.
    runtime->addAnswer({"<tool_call>\n", R"({"name": "read_file", "arguments": {"path": "a.txt"}})",
                        "\n</tool_call>"});
    runtime->addAnswer({"It ", "says hi."});
    const auto response = loop.runAndWait(session.respond("read a.txt"));
    EXPECT_EQ(response.content, "It says hi.");
    EXPECT_EQ(tool->calls, std::vector<std::string>{R"({"path":"a.txt"})"});
    const auto calls = runtime->calls();
    // One run asked for the tool and one read its output, so a single respond makes two runtime
    // calls.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].prompt.find("<tools>\n{\"function\":{\"description\":\"reads a file\""),
              std::string::npos)
        << calls[0].prompt;
    // The text RecordingTool returned has to be in the second prompt, or the model would answer
    // without having seen it.
    EXPECT_NE(calls[1].prompt.find("<tool_response>\ncontents of the file\n</tool_response>"),
              std::string::npos);
    ASSERT_EQ(response.transcriptEntries.size(), 3u);
    // Entry 1 is the tool's output, the kind of entry that carries a toolCallID.
    EXPECT_EQ(response.transcriptEntries[1].toolCallID, "call-1-1");

    // Three ways to be malformed: text that is not JSON, a tool the session does not have, and a
    // block that is never closed.
    for (const auto& bad :
         {std::vector<std::string>{"<tool_call>not json</tool_call>"},
          std::vector<std::string>{R"(<tool_call>{"name":"other","arguments":{}}</tool_call>)"},
          std::vector<std::string>{R"(<tool_call>{"name":"read_file")"}}) {
        runtime->addAnswer(bad);
        try {
            // The same session is used each time, so each failure must leave it ready; otherwise
            // the next pass would report concurrentRequests instead of decodingFailure.
            loop.runAndWait(session.respond("again"));
            ADD_FAILURE() << bad[0];
        } catch (const GenerationError& error) {
            EXPECT_EQ(error.failureCase(), GenerationErrorCase::decodingFailure) << bad[0];
        }
    }
}

}  // namespace
}  // namespace OmbryFoundationModels
