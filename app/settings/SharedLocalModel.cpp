// The shared local model controller's wiring into the application.
#include "app/settings/SharedLocalModel.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "OmbryLibrary/ai/LocalModelInstallation.h"
#include "OmbryLibrary/ai/localmodel/LocalModelFileSetting.h"
#include "OmbryLibrary/ai/localmodel/URLSessionModelFetcher.h"
#include "app/profile/AppDefaults.h"
#include "app/settings/AppConfiguration.h"
#include "platform/foundation_models/LocalLanguageModelBackend.h"
#include "platform/foundation_models/SystemLanguageModel.h"

namespace Ombry {

std::shared_ptr<OmbryLibrary::LocalModelInstallation> sharedLocalModelInstallation() {
    static const auto installation = [] {
        OmbryLibrary::LocalModelInstaller installer(
            OmbryLibrary::LocalModelSpec::pinned(),
            OmbryLibrary::LocalModelInstaller::defaultRoot(),
            std::make_shared<OmbryLibrary::URLSessionModelFetcher>());
        // What an installation killed with the program left behind goes before any new one.
        installer.sweepStaging();
        return std::make_shared<OmbryLibrary::LocalModelInstallation>(std::move(installer), [] {
            return OmbryLibrary::ownModelFile(AppConfiguration::shared().values());
        });
    }();
    return installation;
}

void installSystemLanguageModel() {
    OmbryFoundationModels::SystemLanguageModel::setDefaultBackend(
        OmbryFoundationModels::LocalLanguageModelBackend::make(
            [installation = sharedLocalModelInstallation()] { return installation->modelFile(); }));
}

std::shared_ptr<OmbryLibrary::LocalModelController> sharedLocalModel() {
    static const auto controller = [] {
        auto installation = sharedLocalModelInstallation();
        OmbryLibrary::LocalModelController::Setting setting{
            [] { return AppDefaults::shared().boolean("prediction.localModel").value_or(false); },
            [](bool on) {
                AppConfiguration::shared().setValue(
                    OmbryLibrary::ConfigurationValue::boolean(on),
                    OmbryLibrary::ConfigurationKey::predictionLocalModel, true);
            }};
        auto post = [](std::function<void()> work) {
            QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        };
        return OmbryLibrary::LocalModelController::make(std::move(installation), std::move(setting),
                                                        std::move(post));
    }();
    return controller;
}

std::function<void(const std::string& path)> localModelFileWriter(AppConfiguration& configuration) {
    return [&configuration](const std::string& path) {
        configuration.setValue(OmbryLibrary::ConfigurationValue::text(path),
                               OmbryLibrary::ConfigurationKey::predictionLocalModelFile, true);
    };
}

}  // namespace Ombry
