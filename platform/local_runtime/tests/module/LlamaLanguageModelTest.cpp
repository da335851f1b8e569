/*
 * Runs the real model class on the tiny model, from text through tokens and chat rendering to
 * generation. The fixture opens a new model for each of its tests; the later tests open files
 * themselves to look at templates, shared weights and memory. Generated answers are compared
 * between runs, or with a fresh context over the same weights, and not with stored text. Without
 * the needed processor features the tests are skipped.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/local_runtime/LocalLMFailure.h"
#include "platform/local_runtime/ProcessorSupport.h"
#include "platform/local_runtime/module/LlamaLanguageModel.h"
#include "platform/local_runtime/tests/support/TinyModel.h"

namespace OmbryLocalLM {
namespace {

using OmbryLibrary::Testing::TemporaryFolder;

// GoogleTest builds a new fixture object for each test, so model_ starts with an empty token cache
// and no test sees another's prompts. A skip in SetUp keeps the test body from running, so the
// body never meets a null model_.
class LlamaLanguageModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!processorSupportsRuntime()) GTEST_SKIP() << "no AVX2/FMA/F16C";
        model_ = LlamaLanguageModel::open(Testing::tinyModel(), {1024, 2});
    }
    std::vector<Token> chatPrompt(const std::string& question) {
        const std::vector<ChatMessage> messages{{"user", question}};
        // parseSpecial is true so that the template's markers become their single special tokens
        // and not plain text.
        return model_->tokenize(model_->renderChat(messages, false), true, true);
    }
    std::unique_ptr<LlamaLanguageModel> model_;
};

// The source's reference cases for this vocabulary: inputs separated by a marker line, one line
// of token ids per input.
TEST_F(LlamaLanguageModelTest, tokensEqualTheReferenceCases) {
    const std::string base = OMBRY_VOCAB_CASES;
    std::ifstream inputs(base + ".inp", std::ios::binary), outputs(base + ".out");
    std::stringstream all;
    all << inputs.rdbuf();
    const std::string text = all.str();
    const std::string marker = "\n__ggml_vocab_test__\n";
    std::vector<std::string> cases;
    // A case counts only when a marker follows it: "a", marker, "b", marker gives "a" and "b", and
    // whatever comes after the last marker is dropped.
    for (std::size_t start = 0;;) {
        const auto end = text.find(marker, start);
        if (end == std::string::npos) break;
        cases.push_back(text.substr(start, end - start));
        start = end + marker.size();
    }
    // Unreadable input would give no cases and let the loop below pass without testing anything.
    ASSERT_GT(cases.size(), 20u);
    for (const auto& input : cases) {
        std::string line;
        // One line is read per case, even an empty one, or the ids would shift against the inputs.
        // A blank line gives an empty token list.
        ASSERT_TRUE(std::getline(outputs, line));
        std::vector<Token> expected;
        std::istringstream ids(line);
        for (Token id; ids >> id;) expected.push_back(id);
        EXPECT_EQ(model_->tokenize(input, false, false), expected) << "input: " << input;
        EXPECT_EQ(model_->detokenize(expected, true), input);
    }
}

TEST_F(LlamaLanguageModelTest, specialTokensAndChatRendering) {
    EXPECT_EQ(model_->tokenID("<|im_end|>"), 151645);
    EXPECT_EQ(model_->tokenText(151645), "<|im_end|>");
    EXPECT_EQ(model_->tokenize("<|im_end|>", false, false).size(),
              6u);  // plain text: not the token
    const std::vector<ChatMessage> messages{{"system", "Be brief."}, {"user", "list files"}};
    EXPECT_EQ(model_->renderChat(messages, false),
              "<|im_start|>system\nBe brief.<|im_end|>\n<|im_start|>user\nlist files<|im_end|>\n"
              "<|im_start|>assistant\n<think>\n\n</think>\n\n");
    EXPECT_EQ(model_->renderChat(messages, true).find("<think>"), std::string::npos);
    EXPECT_EQ(model_->contextSize(), 1024);
}

TEST_F(LlamaLanguageModelTest, greedyOutputIsIdenticalTwiceAndReusesThePrefix) {
    const auto prompt = chatPrompt("show the disk usage of this folder");
    GenerationParameters parameters;
    parameters.maximumTokens = 16;
    const auto first = model_->generate(prompt, parameters);
    const auto second = model_->generate(prompt, parameters);
    ASSERT_EQ(first.tokens.size(), 16u);
    EXPECT_EQ(first.reason, StopReason::maximumTokens);
    EXPECT_EQ(first.tokens, second.tokens);
    EXPECT_EQ(first.text, second.text);
    EXPECT_EQ(first.reusedPromptTokens, 0);
    // All but one of the prompt's tokens are reused: a prompt of 20 gives 19. The remaining one is
    // evaluated again because the first new token is chosen from its output. Tokens generated by
    // the first run do not count.
    EXPECT_EQ(second.reusedPromptTokens, static_cast<std::int64_t>(prompt.size()) - 1);
    // A fresh context over the same shared weights gives the same answer.
    LlamaLanguageModel other(model_->weights(), {1024, 1});
    // This context starts with nothing cached and uses one thread instead of two, so neither
    // prefix reuse nor the thread count may change the answer.
    EXPECT_EQ(other.generate(prompt, parameters).tokens, first.tokens);
}

TEST_F(LlamaLanguageModelTest, samplingFollowsItsSeed) {
    const auto prompt = chatPrompt("hello");
    GenerationParameters parameters;
    parameters.maximumTokens = 12;
    parameters.temperature = 0.8f;
    parameters.topP = 0.95f;
    parameters.seed = 42;
    const auto first = model_->generate(prompt, parameters);
    // Equal output at a temperature above zero shows that each call starts again from the seed;
    // random state carried over from the first call would give a different draw.
    EXPECT_EQ(model_->generate(prompt, parameters).tokens, first.tokens);
}

TEST_F(LlamaLanguageModelTest, grammarConstrainedOutputParsesAsJSON) {
    GenerationParameters parameters;
    parameters.maximumTokens = 48;
    // The grammar bounds the answer: 13 characters up to the command, at most 12 in it, 11 up to
    // the risk, at most 5 for the value and 1 to close make 42, so 48 tokens leave room for the
    // end token. The command has no quotes or backslashes, so it needs no JSON escapes.
    parameters.grammar =
        R"(root ::= "{\"command\": \"" [a-z ]{1,12} "\", \"risk\": " ("true" | "false") "}")";
    for (const auto* question : {"remove the build folder", "count lines"}) {
        const auto generation = model_->generate(chatPrompt(question), parameters);
        SCOPED_TRACE(generation.text);
        const auto json = nlohmann::json::parse(generation.text);
        EXPECT_TRUE(json.at("command").is_string());
        EXPECT_TRUE(json.at("risk").is_boolean());
        EXPECT_EQ(generation.reason, StopReason::endOfText);
    }
    // The group is never closed, so the grammar does not parse and generate must throw instead of
    // running unconstrained.
    parameters.grammar = "root ::= (";
    EXPECT_THROW(model_->generate(chatPrompt("x"), parameters), LocalLMFailure);
}

TEST_F(LlamaLanguageModelTest, stopStringsCutTheText) {
    const auto prompt = chatPrompt("what is my address");
    GenerationParameters parameters;
    parameters.maximumTokens = 24;
    const auto free = model_->generate(prompt, parameters);
    // Six characters are enough for a full stop string of three from the middle: a size of 6
    // starts at 3 and takes the last three.
    ASSERT_GE(free.text.size(), 6u);
    // A piece from the middle of the free answer as the stop string.
    const auto stop = free.text.substr(free.text.size() / 2, 3);
    parameters.stopStrings = {"never-appears", stop};
    const auto stopped = model_->generate(prompt, parameters);
    EXPECT_EQ(stopped.reason, StopReason::stopString);
    // The cut is at the first occurrence, which may lie before the middle: for the free text
    // "abcabc" the stop string is "abc", found at 0, and the expected text is empty.
    EXPECT_EQ(stopped.text, free.text.substr(0, free.text.find(stop)));
}

TEST_F(LlamaLanguageModelTest, callbackAndCancellationEndWithinOneToken) {
    const auto prompt = chatPrompt("compress these logs");
    GenerationParameters parameters;
    parameters.maximumTokens = 40;
    std::size_t seen = 0;
    const auto byCallback =
        model_->generate(prompt, parameters, [&](std::span<const Token> generated) {
            // The span holds all tokens generated so far, with the newest included, so the token
            // that triggers the stop is kept in the result.
            seen = generated.size();
            return generated.size() == 3 ? TokenDecision::stop : TokenDecision::proceed;
        });
    EXPECT_EQ(byCallback.reason, StopReason::callback);
    EXPECT_EQ(byCallback.tokens.size(), 3u);

    bool cancel = false;
    const auto byCancel = model_->generate(
        prompt, parameters,
        [&](std::span<const Token> generated) {
            // Set while the fifth token is reported; the cancellation must be seen before a sixth
            // is added.
            if (generated.size() == 5) cancel = true;
            return TokenDecision::proceed;
        },
        [&] { return cancel; });
    EXPECT_EQ(byCancel.reason, StopReason::cancelled);
    EXPECT_EQ(byCancel.tokens.size(), 5u);
    // Cancelled before the prompt was evaluated: nothing is generated.
    const auto before =
        model_->generate(chatPrompt("another question"), parameters, {}, [] { return true; });
    EXPECT_EQ(before.reason, StopReason::cancelled);
    EXPECT_TRUE(before.tokens.empty());
    // The model stays usable and consistent after a cancellation.
    parameters.maximumTokens = 8;
    const auto after = model_->generate(prompt, parameters);
    LlamaLanguageModel fresh(model_->weights(), {1024, 2});
    // The fresh context has never been cancelled or seen another prompt, so any state wrongly kept
    // from the runs above would show as different tokens.
    EXPECT_EQ(after.tokens, fresh.generate(prompt, parameters).tokens);
}

TEST_F(LlamaLanguageModelTest, promptsThatDoNotFitAreRefused) {
    GenerationParameters parameters;
    parameters.maximumTokens = 100;
    // The prompt alone would fit the context of 1024, but 1000 tokens plus the 100 to be generated
    // make 1100. The empty prompt below is refused too, as it gives nothing to generate from.
    const std::vector<Token> tooLong(1000, 9707);
    EXPECT_THROW(model_->generate(tooLong, parameters), LocalLMFailure);
    EXPECT_THROW(model_->generate({}, parameters), LocalLMFailure);
}

TEST(LlamaModelFile, aFileWithoutChatTemplateFailsToRender) {
    if (!processorSupportsRuntime()) GTEST_SKIP();
    TemporaryFolder folder("local-lm");
    auto bytes = Testing::tinyModelBytes();
    const auto key = Testing::find(bytes, "tokenizer.chat_template");
    ASSERT_NE(key, std::string::npos);
    // The shortened literal's length, 22, is the index of the key's last letter, so only that
    // letter changes and the stored key length stays right.
    bytes[key + std::strlen("tokenizer.chat_templat")] = 'X';  // same length: still well formed
    const auto file = folder.path / "no-template.gguf";
    Testing::writeBytes(file, bytes);
    // Opening must still succeed; the lack of a template shows only when a chat is rendered.
    const auto model = LlamaLanguageModel::open(file, {512, 1});
    const std::vector<ChatMessage> messages{{"user", "hi"}};
    try {
        model->renderChat(messages, false);
        FAIL() << "rendered without a template";
    } catch (const LocalLMFailure& failure) {
        EXPECT_EQ(failure.failureCase(), LocalLMFailureCase::missingChatTemplate);
    }
}

TEST(LlamaModelFile, oneLoadPerFileSharedAndFreedWithItsLastUser) {
    if (!processorSupportsRuntime()) GTEST_SKIP();
    auto first = LlamaWeights::open(Testing::tinyModel());
    auto second = LlamaWeights::open(Testing::tinyModel());
    EXPECT_EQ(first.get(), second.get());
    // A weak pointer does not keep the weights alive, so its expiry proves that the registry holds
    // no owning reference either.
    std::weak_ptr<LlamaWeights> watch = first;
    first.reset();
    second.reset();
    EXPECT_TRUE(watch.expired());
}

// The first two numbers in statm are the total and resident sizes in pages, hence the product with
// the page size: 1000 pages of 4096 bytes are 4,096,000. An unreadable file gives 0.
std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

TEST(LlamaModelFile, memoryReturnsToItsLevelAfterRepeatedLoads) {
    if (!processorSupportsRuntime()) GTEST_SKIP();
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's quarantine keeps freed memory resident";
#endif
    constexpr int cycles = 20;
    // 8 MiB for all 20 cycles together, so steady growth of more than about 0.4 MiB per cycle
    // fails.
    constexpr std::int64_t tolerance = 8 << 20;
    // The model is the only holder of its weights, so both are freed when the lambda returns and
    // the next cycle loads the file again.
    auto cycle = [] {
        auto model = LlamaLanguageModel::open(Testing::tinyModel(), {512, 1});
        GenerationParameters parameters;
        parameters.maximumTokens = 4;
        model->generate(model->tokenize("ls -la", false), parameters);
    };
    cycle();  // the runtime's one-time state (thread pools, tables)
    ::malloc_trim(0);
    // Taken after a warm-up cycle and a trim, which returns free heap pages to the system; without
    // the trim, freed memory could still count as resident.
    const auto level = residentBytes();
    for (int index = 0; index < cycles; ++index) cycle();
    ::malloc_trim(0);
    EXPECT_LT(residentBytes() - level, tolerance);
}

}  // namespace
}  // namespace OmbryLocalLM
