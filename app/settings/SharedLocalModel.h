// The application's one local model controller: the pinned model's installer in the models
// folder, the person's own model file from the configuration, the setting read from the user
// defaults and written through the configuration file, and its work resumed on the main thread
// through the Qt event loop. The system model serves from the same file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "OmbryLibrary/ai/LocalModelController.h"
#include "OmbryLibrary/ai/LocalModelInstallation.h"

namespace Ombry {

class AppConfiguration;

// The model on disk: the person's own file or the pinned installer's.
std::shared_ptr<OmbryLibrary::LocalModelInstallation> sharedLocalModelInstallation();
std::shared_ptr<OmbryLibrary::LocalModelController> sharedLocalModel();
// Writes prediction.local_model_file through the configuration's file, alerting on failure.
std::function<void(const std::string& path)> localModelFileWriter(AppConfiguration& configuration);
// Makes the system model answer from the local runtime over the installation's model file:
// available once a file is present and loaded, "model not ready" before.
void installSystemLanguageModel();

}  // namespace Ombry
