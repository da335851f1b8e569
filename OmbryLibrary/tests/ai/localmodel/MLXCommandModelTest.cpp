/*
 * Exercises a command model that answers chat requests and continues raw text from a local model
 * file. Most tests install a tiny fake file in a temporary folder and hand the model a loader that
 * returns a scripted language model, so answers are queued before a call and the recorded prompt
 * and parameters are read after it. Asynchronous calls run to completion on the fixture's loop.
 * Tests that need generation are skipped where the processor cannot run the runtime. The last ones
 * leave the loader out and use a file named by path.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/ai/localmodel/LocalModelFileSetting.h"
#include "OmbryLibrary/ai/localmodel/MLXCommandModel.h"
#include "OmbryLibrary/tests/support/AsyncWait.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "platform/local_runtime/LocalLMFailure.h"
#include "platform/local_runtime/ProcessorSupport.h"
#include "platform/local_runtime/ScriptedLanguageModel.h"

namespace OmbryLibrary {
namespace {

using OmbryLocalLM::ScriptedLanguageModel;
using Testing::runAndWait;
using Testing::TemporaryFolder;
using VarekAICore::AIError;
using VarekAICore::AIGenerationRequest;
using VarekAICore::AIMessage;

class MLXCommandModelTest : public ::testing::Test {
  protected:
    // Every call builds a new installer from the same specification and folder, so a file placed
    // through one is found through another. The size of 4 matches the text "GGUF" that install()
    // writes. "00" is too short to be a SHA-256 value, so the scripted tests depend on the content
    // not being hashed when the model is used.
    LocalModelInstaller installer() {
        LocalModelSpec spec{"Qwen/Qwen3-0.6B-GGUF",
                            "0123456789abcdef0123456789abcdef01234567",
                            {{"model.gguf", 4, LocalModelSpec::File::Digest::sha256("00")}}};
        return LocalModelInstaller(spec, folder.path / "Models", nullptr);
    }
    // Imitates a finished installation: the model file plus a marker file that holds the revision.
    // Tests that skip this step see a model that is not ready.
    void install(const LocalModelInstaller& target) {
        Testing::writeFile(target.modelDirectory() / "model.gguf", "GGUF");
        Testing::writeFile(target.modelDirectory() / LocalModelInstaller::markerName,
                           target.spec().revision);
    }
    // Installs first, then builds the model without an own file. The loader notes each path it is
    // asked for and returns the shared script. It captures the fixture, so the model must not load
    // anything after the fixture is gone.
    std::shared_ptr<MLXCommandModel> scriptedModel() {
        auto target = installer();
        install(target);
        return std::make_shared<MLXCommandModel>(target, std::nullopt,
                                                 [this](const std::filesystem::path& file) {
                                                     loadedFrom.push_back(file);
                                                     return scripted;
                                                 });
    }
    // The result of validating is dereferenced unchecked, so the feature id here has to be a valid
    // one.
    AIGenerationRequest request(std::string prompt) {
        return AIGenerationRequest::prompt(
            *VarekAICore::AIFeatureID::validating("ombry.explain-error"), std::nullopt,
            std::move(prompt), icu::Locale("en_US"));
    }
    // Hands the caught AIError back for comparison. An exception of another type passes through
    // and fails the test, and so does a body that throws nothing, through the runtime_error at the
    // end.
    template <typename Body>
    AIError aiFailure(Body body) {
        try {
            body();
        } catch (const AIError& error) {
            return error;
        }
        throw std::runtime_error("no AIError");
    }

    // Declared first and so destroyed last, after the loop and the scripted model.
    TemporaryFolder folder{"mlx-model"};
    OmbryAsync::ManualRunLoop loop;
    // Shared with the model, which lets a test queue answers and inspect calls after the model has
    // been built.
    std::shared_ptr<ScriptedLanguageModel> scripted = std::make_shared<ScriptedLanguageModel>();
    // Gains one path per loader call, so its size counts the loads.
    std::vector<std::filesystem::path> loadedFrom;
};

TEST_F(MLXCommandModelTest, descriptorAndFixedAnswers) {
    // Nothing is installed here, so these answers cannot depend on a model file.
    MLXCommandModel model(installer());
    const auto descriptor = model.descriptor();
    EXPECT_EQ(descriptor.id.rawValue, "ombry.mlx-qwen3");
    EXPECT_EQ(descriptor.displayName, "Qwen2.5 0.5B on this computer (llama.cpp)");
    EXPECT_EQ(descriptor.tier, VarekAICore::AITier::onDevice);
    EXPECT_EQ(descriptor.permittedDataClasses, std::set{VarekAICore::AIDataClass::userText});
    EXPECT_FALSE(descriptor.consent.isRequired());
    EXPECT_FALSE(descriptor.modelIdentifier);
    EXPECT_FALSE(model.streamsIncrementally());
    EXPECT_EQ(runAndWait(loop, model.contextSize()), 32768);
}

TEST_F(MLXCommandModelTest, beforeInstallationTheModelIsNotReady) {
    auto model = std::make_shared<MLXCommandModel>(installer());
    const auto availability = runAndWait(loop, model->availability(icu::Locale("en_US")));
    EXPECT_FALSE(availability.isAvailable());
    // An unsupported processor also makes the model unavailable, but possibly for another reason,
    // so the exact reason is checked only where the runtime can run.
    if (OmbryLocalLM::processorSupportsRuntime()) {
        EXPECT_EQ(availability.unavailability(), VarekAICore::AIUnavailability::modelNotReady);
        const auto error = aiFailure([&] { runAndWait(loop, model->generate(request("x"))); });
        EXPECT_EQ(error, AIError::unavailable(VarekAICore::AIUnavailability::modelNotReady));
    }
    // Warming up is optional work: with no model installed it finishes quietly, where generate
    // throws.
    runAndWait(loop, model->prewarm(std::nullopt, icu::Locale("en_US")));  // no error
}

TEST_F(MLXCommandModelTest, tokenMaximumsAndTemperature) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    auto model = scriptedModel();
    // Pairs of requested and passed-on maximum. No request gives 24 for this prompt, and other
    // values are held between 1 and 512: -5 becomes 1, 4000 becomes 512 and 100 passes unchanged.
    const std::vector<std::pair<std::optional<std::int64_t>, int>> cases{
        {std::nullopt, 24}, {0, 1}, {-5, 1}, {4000, 512}, {100, 100}};
    for (const auto& [requested, expected] : cases) {
        auto item = request("list files");
        item.maximumResponseTokens = requested;
        runAndWait(loop, model->generate(item));
        EXPECT_EQ(scripted->calls().back().parameters.maximumTokens, expected);
        // The request sets no temperature, which comes out as 0, so the runtime is asked for the
        // likeliest token each time.
        EXPECT_EQ(scripted->calls().back().parameters.temperature, 0.0f);
        EXPECT_EQ(scripted->calls().back().parameters.topP, 1.0f);
    }
    auto warm = request("x");
    warm.temperature = 0.7;
    runAndWait(loop, model->generate(warm));
    EXPECT_FLOAT_EQ(scripted->calls().back().parameters.temperature, 0.7f);
    // The five table rows and the warm request make six generate calls.
    EXPECT_EQ(loadedFrom.size(), 1u);  // loaded once, kept
}

TEST_F(MLXCommandModelTest, onlyUserMessagesFormThePrompt) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    auto model = scriptedModel();
    // The system text comes from the request's own "Be brief." argument; the system message in the
    // list is dropped. The two user messages become one turn, joined by a blank line.
    AIGenerationRequest item(
        *VarekAICore::AIFeatureID::validating("ombry.summarize"), std::string("Be brief."),
        {AIMessage::system("ignored system"), AIMessage::user("first"), AIMessage::user("second")},
        icu::Locale("en_US"));
    runAndWait(loop, model->generate(item));
    // The prompt ends inside an open assistant turn whose think block is already closed and empty,
    // so the model's next token belongs to the answer itself.
    EXPECT_EQ(
        scripted->calls().back().prompt,
        "<|im_start|>system\nBe brief.<|im_end|>\n<|im_start|>user\nfirst\n\nsecond<|im_end|>\n"
        "<|im_start|>assistant\n<think>\n\n</think>\n\n");
}

TEST_F(MLXCommandModelTest, thinkingIsRemovedAndTheAnswerLimited) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    auto model = scriptedModel();
    // Everything up to the closing think tag goes, and the rest is trimmed at both ends, which
    // leaves "git status". The next answer has no think block and keeps its spaces and line break.
    scripted->addAnswer({"<think>", "plan", "</think>", "\n\n", "  git status ", "\n"});
    scripted->addAnswer({"  ls -la\n"});
    const std::string big(5000, 'a');
    // Two pieces of 5000 characters are kept, and reading ends there, before the third piece.
    scripted->addAnswer({big, big, "never read", "x"});
    auto unlimited = request("x");
    // Far more than the number of pieces in any answer queued above, so the token maximum is not
    // what ends them.
    unlimited.maximumResponseTokens = 100;
    const auto first = runAndWait(loop, model->generate(unlimited));
    EXPECT_EQ(first.text, "git status");
    EXPECT_EQ(first.modelVersion, "0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(first.finishReason, VarekAICore::AIFinishReason::stop);
    EXPECT_FALSE(first.usage);
    EXPECT_EQ(runAndWait(loop, model->generate(unlimited)).text, "  ls -la\n");
    EXPECT_EQ(runAndWait(loop, model->generate(unlimited)).text, big + big);
    // Cut by the token maximum, the answer still finishes with "stop".
    scripted->addAnswer({"a", "b", "c"});
    auto short_ = request("x");
    // Each scripted piece counts as one token, so a maximum of 2 keeps "a" and "b" and drops "c".
    short_.maximumResponseTokens = 2;
    const auto cut = runAndWait(loop, model->generate(short_));
    EXPECT_EQ(cut.text, "ab");
    EXPECT_EQ(cut.finishReason, VarekAICore::AIFinishReason::stop);
}

TEST_F(MLXCommandModelTest, rawContinuationStopsAtTheLineAndTheStopTexts) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    auto model = scriptedModel();
    // The piece "\nnext" starts with the line break, so nothing of it is kept and the result is
    // "abc".
    scripted->addAnswer({"a", "b", "c", "\nnext", " line", "more"});
    EXPECT_EQ(runAndWait(loop, model->continueRaw("git ", 20)), "abc");
    // Raw text reaches the model as it is, with no chat markers around it.
    EXPECT_EQ(scripted->calls().back().prompt, "git ");
    // A stop text ends the answer and is not part of the result.
    scripted->addAnswer({"status", "<|endoftext|>", "more"});
    EXPECT_EQ(runAndWait(loop, model->continueRaw("git ", 20)), "status");
    scripted->addAnswer({"push", "<|im_end|>", "more"});
    EXPECT_EQ(runAndWait(loop, model->continueRaw("git ", 20)), "push");
    scripted->addAnswer({"1", "2", "3", "4"});
    EXPECT_EQ(runAndWait(loop, model->continueRaw("x", 2)), "12");
    const auto parameters = scripted->calls().back().parameters;
    EXPECT_EQ(parameters.temperature, 0.0f);
    EXPECT_EQ(parameters.stopStrings, (std::vector<std::string>{"<|im_end|>", "<|endoftext|>"}));
}

TEST_F(MLXCommandModelTest, aMissingChatTemplateIsPassedOn) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    auto model = scriptedModel();
    // Works after construction because the model and the fixture share the same scripted object.
    scripted->setHasChatTemplate(false);
    try {
        runAndWait(loop, model->generate(request("x")));
        // Reached only if generate returns normally. It records the failure and leaves the
        // function without throwing, so the handler below is not involved.
        FAIL();
    } catch (const OmbryLocalLM::LocalLMFailure& failure) {
        EXPECT_EQ(failure.failureCase(), OmbryLocalLM::LocalLMFailureCase::missingChatTemplate);
    }
}

// The own file comes from the settings; a path that names no readable model file only makes
// the model unavailable, and a file that is not a model fails the request with its reason.
TEST_F(MLXCommandModelTest, anOwnFileThatIsNoModelIsAReasonNotACrash) {
    EXPECT_EQ(ownModelFile(ConfigurationValues()), std::nullopt);
    ConfigurationValues values;
    // The path comes back as it was set, although this test never creates such a file; whether it
    // is usable is found out later, by availability.
    values.set(ConfigurationValue::text("/models/q.gguf"), ConfigurationKey::predictionLocalModelFile);
    EXPECT_EQ(ownModelFile(values), std::filesystem::path("/models/q.gguf"));

    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    const auto garbage = folder.path / "garbage.gguf";
    Testing::writeFile(garbage, "GGUF not a model");
    // One path does not exist and the other is a folder. Neither is a readable file, and both give
    // the same answer as a missing installation.
    for (const auto& path : {folder.path / "missing.gguf", folder.path}) {
        auto model = std::make_shared<MLXCommandModel>(installer(), path);
        const auto availability = runAndWait(loop, model->availability(icu::Locale("en_US")));
        EXPECT_EQ(availability.unavailability(), VarekAICore::AIUnavailability::modelNotReady) << path;
        const auto error = aiFailure([&] { runAndWait(loop, model->generate(request("x"))); });
        EXPECT_EQ(error, AIError::unavailable(VarekAICore::AIUnavailability::modelNotReady));
    }
    auto model = std::make_shared<MLXCommandModel>(installer(), garbage);
    // The garbage file is readable and begins with "GGUF", which is enough to count as available.
    // Its broken content comes to light only when generate loads it, and then as a LocalLMFailure
    // instead of an AIError.
    EXPECT_TRUE(runAndWait(loop, model->availability(icu::Locale("en_US"))).isAvailable());
    try {
        runAndWait(loop, model->generate(request("x")));
        FAIL();
    } catch (const OmbryLocalLM::LocalLMFailure& failure) {
        EXPECT_EQ(failure.failureCase(), OmbryLocalLM::LocalLMFailureCase::malformedModelFile);
    }
}

// The real runtime on the tiny model, named as the person's own model file.
TEST_F(MLXCommandModelTest, runsTheTinyModelFromAnOwnFile) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    // No loader is passed, so the file is opened by the real runtime. OMBRY_TINY_MODEL has to be
    // defined by the build as the path of that file.
    auto model =
        std::make_shared<MLXCommandModel>(installer(), std::filesystem::path(OMBRY_TINY_MODEL));
    EXPECT_TRUE(runAndWait(loop, model->availability(icu::Locale("en_US"))).isAvailable());
    auto item = request("how do I list files?");
    item.maximumResponseTokens = 8;
    const auto first = runAndWait(loop, model->generate(item));
    // Compares two runs with each other and not with fixed text: at temperature 0 the same prompt
    // should give the same answer, whatever the tiny model says.
    EXPECT_EQ(runAndWait(loop, model->generate(item)).text, first.text);
    const auto line = runAndWait(loop, model->continueRaw("git comm", 6));
    // A raw continuation ends before the first line break, so none can appear in the result.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(runAndWait(loop, model->continueRaw("git comm", 6)), line);
}

}  // namespace
}  // namespace OmbryLibrary
