// The inline model benchmark's body with a scripted model on a clock the test moves.
#include "app/bench/InlineModelBenchmark.h"

#include <gtest/gtest.h>

#include "OmbryLibrary/ai/localmodel/RawTextContinuing.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "platform/async/ManualRunLoop.h"

using namespace Ombry;
using namespace std::chrono_literals;

namespace {

// Each raw continuation takes the next scripted latency on the test's clock.
class ScriptedLocalModel final : public VarekAICore::Testing::ScriptedTextModel,
                                 public OmbryLibrary::RawTextContinuing {
  public:
    ScriptedLocalModel(std::chrono::nanoseconds& now, std::vector<std::chrono::milliseconds> latencies,
                       std::string continuation)
        : now_(now), latencies_(std::move(latencies)), continuation_(std::move(continuation)) {
        onGenerate = [](VarekAICore::AIGenerationRequest) -> OmbryAsync::Awaitable<VarekAICore::AIModelResponse> {
            co_return VarekAICore::Testing::response("git status");
        };
    }
    OmbryAsync::Awaitable<std::string> continueRaw(std::string prompt, int maxTokens) override {
        prompts.push_back(std::move(prompt));
        EXPECT_EQ(maxTokens, 32);
        now_ += latencies_[calls++ % latencies_.size()];
        co_return continuation_;
    }
    std::vector<std::string> prompts;
    std::size_t calls = 0;

  private:
    std::chrono::nanoseconds& now_;
    std::vector<std::chrono::milliseconds> latencies_;
    std::string continuation_;
};

class ScriptedSource final : public InlineModelBenchmark::Source {
  public:
    bool installed = true;
    std::shared_ptr<ScriptedLocalModel> model;
    std::vector<std::int64_t> progressBytes;  // out of 1000
    std::filesystem::path root() const override { return "/models/here"; }
    bool isInstalled() const override { return installed; }
    OmbryAsync::Awaitable<void> install(
        std::function<void(const OmbryLibrary::LocalModelInstaller::Progress&)> progress) override {
        for (const auto bytes : progressBytes) progress({bytes, 1000, "model.gguf"});
        installed = true;
        co_return;
    }
    std::shared_ptr<VarekAICore::AITextModel> makeModel() override { return model; }
};

std::vector<std::string> measure(const std::vector<std::string>& arguments, ScriptedSource& source,
                                 std::chrono::nanoseconds& now) {
    std::vector<std::string> lines;
    OmbryAsync::ManualRunLoop loop;
    const auto options = InlineModelBenchmark::options(arguments);
    EXPECT_TRUE(options.has_value());
    loop.run(InlineModelBenchmark::measure(*options, source, [&now] { return now; },
                                           [&lines](const std::string& line) { lines.push_back(line); }));
    return lines;
}

}  // namespace

TEST(InlineModelBenchmarkTest, ANinetyFifthPercentileOfExactlyTheBudgetIsWithin) {
    std::chrono::nanoseconds now{1'000'000'000'000};
    ScriptedSource source;
    source.model = std::make_shared<ScriptedLocalModel>(now, std::vector{350ms}, "");
    const auto lines = measure({"ombry", "--bench-mlx"}, source, now);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "load: 0 ms");
    EXPECT_EQ(lines[1], "first request (cold): 0 ms");
    EXPECT_EQ(lines[2], "warm (20): p50 350 ms · p95 350 ms · max 350 ms · budget 350 ms → within · "
                        "gate accepted 0/20");
    ASSERT_EQ(source.model->prompts.size(), 20u);
    // The transcript ends with the typed line of each run, in table order.
    EXPECT_TRUE(source.model->prompts[0].ends_with("git com")) << source.model->prompts[0];
    EXPECT_EQ(source.model->prewarmCalls, 1);
    EXPECT_EQ(source.model->generateCalls, 1);
}

TEST(InlineModelBenchmarkTest, OverTheBudgetAndTheLinesOfLaterRuns) {
    std::chrono::nanoseconds now{0};
    ScriptedSource source;
    source.model = std::make_shared<ScriptedLocalModel>(
        now, std::vector{100ms, 100ms, 100ms, 100ms, 351ms}, "");
    const auto lines = measure({"ombry", "--bench-mlx", "--runs", "25", "--verbose"}, source, now);
    ASSERT_EQ(lines.size(), 2u + 25u + 1u);
    EXPECT_EQ(lines.back().substr(0, lines.back().find(" · gate")),
              "warm (25): p50 100 ms · p95 351 ms · max 351 ms · budget 350 ms → OVER");
    EXPECT_TRUE(source.model->prompts[20].ends_with("git com"));
    EXPECT_TRUE(source.model->prompts[24].ends_with("find . -na"));  // run 24 takes entry 24 mod 20
    EXPECT_EQ(lines[2].rfind("rejected for \"git com\": \"git com\"", 0), 0u) << lines[2];
}

TEST(InlineModelBenchmarkTest, NoRunsGivesAnEmptySummary) {
    std::chrono::nanoseconds now{0};
    ScriptedSource source;
    source.model = std::make_shared<ScriptedLocalModel>(now, std::vector{10ms}, "");
    const auto lines = measure({"ombry", "--bench-mlx", "--runs", "0"}, source, now);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "warm (0): p50 0 ms · p95 0 ms · max 0 ms · budget 350 ms → OVER · gate "
                        "accepted 0/0");
}

TEST(InlineModelBenchmarkTest, AModelThatIsNotInstalled) {
    std::chrono::nanoseconds now{0};
    ScriptedSource source;
    source.installed = false;
    source.model = std::make_shared<ScriptedLocalModel>(now, std::vector{10ms}, "");
    EXPECT_EQ(measure({"ombry", "--bench-mlx"}, source, now),
              std::vector<std::string>{"bench-mlx: model not installed under /models/here"});
    // With --install each tenth reached is printed once, then the install time.
    source.progressBytes = {0, 50, 120, 150, 999, 1000};
    const auto lines = measure({"ombry", "--bench-mlx", "--install", "--runs", "0"}, source, now);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{"install 0%", "install 10%", "install 90%", "install 100%",
                                        "install: 0 ms (verified)"}));
}

TEST(InlineModelBenchmarkTest, ANegativeRunCountWritesTheFailureLine) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(InlineModelBenchmark::options({"ombry", "--bench-mlx", "--runs", "-1"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bench failed: --runs must be at least 0, not -1\n");
    const auto options = InlineModelBenchmark::options({"ombry", "--bench-mlx", "--root"});
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->root.empty());  // a --root that ends the line is ignored
}
