// The application's system model answers from the local runtime over the person's own model
// file: not ready while no file is set, available once the configured file has loaded, and not
// ready again when the setting names something that is no model.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>

#include "app/settings/SharedLocalModel.h"
#include "app/settings/AppConfiguration.h"
#include "app/tests/support/QtApp.h"
#include "platform/foundation_models/SystemLanguageModel.h"
#include "platform/local_runtime/ProcessorSupport.h"

namespace Ombry {
namespace {

using namespace std::chrono_literals;
using OmbryFoundationModels::ModelAvailability;
using OmbryFoundationModels::SystemLanguageModel;
using Testing::spinUntil;

void setOwnModelFile(AppConfiguration& configuration, const std::string& path) {
    configuration.setValue(OmbryLibrary::ConfigurationValue::text(path),
                           OmbryLibrary::ConfigurationKey::predictionLocalModelFile, false);
}

TEST(SystemLanguageModelWiring, TheOwnModelFileServesTheSystemModel) {
    if (!OmbryLocalLM::processorSupportsRuntime()) GTEST_SKIP();
    Testing::qtApp();
    // The application's settings file, in the test's private configuration folder.
    const auto settings = std::filesystem::path(std::getenv("OMBRY_CONFIG"));
    const auto folder = settings.parent_path();
    std::ofstream(settings) << "";
    // The application's configuration, made as the root makes it.
    AppConfiguration configuration(OmbryLibrary::ConfigurationFile(AppConfiguration::fileURL()),
                                   AppConfiguration::Options{});
    // The system model, the settings file and the user defaults are the process's: the next test
    // finds neither the model nor the setting.
    struct PutBack {
        AppConfiguration& configuration;
        ~PutBack() {
            SystemLanguageModel::setDefaultBackend(nullptr);
            setOwnModelFile(configuration, "");
        }
    } putBack{configuration};
    const SharedLocalModel model(configuration);
    installSystemLanguageModel(model);
    const auto notReady =
        ModelAvailability::unavailable(ModelAvailability::UnavailableReason::modelNotReady);
    EXPECT_EQ(SystemLanguageModel::defaultModel()->availability(), notReady);

    // A file that is no model is never loaded.
    const auto garbage = folder / "garbage.gguf";
    std::ofstream(garbage) << "not a model at all";
    setOwnModelFile(configuration, garbage.string());
    EXPECT_EQ(SystemLanguageModel::defaultModel()->availability(), notReady);

    setOwnModelFile(configuration, OMBRY_TINY_MODEL);
    EXPECT_TRUE(spinUntil([] { return SystemLanguageModel::defaultModel()->isAvailable(); }, 60s))
        << configuration.errorMessage().value_or("");
}

}  // namespace
}  // namespace Ombry
