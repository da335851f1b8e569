// The runtime module as the program opens it: real dlopen calls of the module built beside the
// tests, of modules built to be refused, and of none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "platform/local_runtime/LocalLMFailure.h"
#include "platform/local_runtime/LocalRuntimeABI.h"
#include "platform/local_runtime/ProcessorSupport.h"
#include "platform/local_runtime/loader/LocalRuntimeModule.h"
#include "platform/local_runtime/tests/support/TinyModel.h"

namespace OmbryLocalLM {
namespace {

namespace fs = std::filesystem;

// The failure of opening the tiny model through the module; fails the test when it opens.
LocalLMFailure openingFailure(const fs::path& module) {
    try {
        LocalRuntimeModule::openModel(Testing::tinyModel(), module);
    } catch (const LocalLMFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "opened through " << module;
    return LocalLMFailure(LocalLMFailureCase::modelLoadFailed);
}

TEST(LocalRuntimeModule, aMissingOrForeignModuleIsRefusedWithItsSentence) {
    // Without them no module is loaded at all (LocalLMFailure(processorUnsupported)).
    if (!processorSupportsRuntime()) GTEST_SKIP() << "no AVX2/FMA/F16C";
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-runtime-module");
    const auto garbage = folder.path / LocalRuntimeABI::moduleFileName;
    Testing::writeBytes(garbage, std::vector<char>(4096, 'x'));
    struct Case {
        const char* name;
        fs::path module;
        LocalLMFailureCase expected;
        std::string inSentence;
    };
    const Case cases[] = {
        {"missing", folder.path / "none" / LocalRuntimeABI::moduleFileName,
         LocalLMFailureCase::runtimeNotBuilt, "scripts/build ombry_local_runtime"},
        {"not a shared object", garbage, LocalLMFailureCase::runtimeMismatch, garbage.string()},
        {"another build's key", OMBRY_OTHER_KEY_RUNTIME, LocalLMFailureCase::runtimeMismatch,
         "another-build"},
        {"no entry points", OMBRY_NO_ENTRY_RUNTIME, LocalLMFailureCase::runtimeMismatch,
         "no runtime entry points"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // The second open finds the refusal without loading the same file again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto failure = openingFailure(each.module);
            EXPECT_EQ(failure.failureCase(), each.expected);
            EXPECT_NE(std::string(failure.what()).find(each.inSentence), std::string::npos)
                << failure.what();
        }
    }
    EXPECT_NE(std::string(openingFailure(cases[0].module).what()).find("not built yet"),
              std::string::npos);
    // The same sentences without a model file, as the settings panel asks.
    for (const auto& each : cases)
        EXPECT_EQ(LocalRuntimeModule::problem(each.module), openingFailure(each.module).what())
            << each.name;
    EXPECT_EQ(LocalRuntimeModule::problem(OMBRY_LOCAL_RUNTIME_MODULE), std::nullopt);
}

TEST(LocalRuntimeModule, theBuiltModuleRunsTheTinyModelAndItsFailuresReachTheProgram) {
    if (!processorSupportsRuntime()) GTEST_SKIP() << "no AVX2/FMA/F16C";
    const auto model =
        LocalRuntimeModule::openModel(Testing::tinyModel(), OMBRY_LOCAL_RUNTIME_MODULE);
    const auto tokens = model->tokenize("hello world", false);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(model->detokenize(tokens, true), "hello world");
    GenerationParameters parameters;
    parameters.maximumTokens = 3;
    EXPECT_EQ(model->generate(tokens, parameters).tokens.size(), 3u);

    // Thrown inside the module by a model method, caught here by its type.
    const std::vector<Token> tooLong(static_cast<std::size_t>(model->contextSize()) + 1, tokens[0]);
    try {
        model->generate(tooLong, parameters);
        ADD_FAILURE() << "a prompt longer than the context was evaluated";
    } catch (const LocalLMFailure& failure) {
        EXPECT_EQ(failure.failureCase(), LocalLMFailureCase::promptTooLong);
    }

    // Refused inside the module's open entry, rebuilt here with its case and detail.
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-runtime-module");
    const auto damaged = folder.path / "damaged.gguf";
    auto bytes = Testing::tinyModelBytes();
    bytes.pop_back();
    Testing::writeBytes(damaged, bytes);
    try {
        LocalRuntimeModule::openModel(damaged, OMBRY_LOCAL_RUNTIME_MODULE);
        ADD_FAILURE() << "a cut model file was opened";
    } catch (const LocalLMFailure& failure) {
        EXPECT_EQ(failure.failureCase(), LocalLMFailureCase::malformedModelFile);
        EXPECT_EQ(failure.payload(), "tensor data past the end of the file");
    }
}

TEST(LocalRuntimeModule, aModuleThatAppearsOrIsRebuiltIsUsedByTheNextOpen) {
    if (!processorSupportsRuntime()) GTEST_SKIP() << "no AVX2/FMA/F16C";
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-runtime-module");
    const auto module = folder.path / LocalRuntimeABI::moduleFileName;
    EXPECT_EQ(openingFailure(module).failureCase(), LocalLMFailureCase::runtimeNotBuilt);
    fs::copy_file(OMBRY_OTHER_KEY_RUNTIME, module);
    EXPECT_EQ(openingFailure(module).failureCase(), LocalLMFailureCase::runtimeMismatch);
    // A build writes a new file in the old one's place.
    fs::remove(module);
    fs::copy_file(OMBRY_LOCAL_RUNTIME_MODULE, module);
    const auto model = LocalRuntimeModule::openModel(Testing::tinyModel(), module);
    EXPECT_FALSE(model->tokenize("hello", false).empty());
}

}  // namespace
}  // namespace OmbryLocalLM
