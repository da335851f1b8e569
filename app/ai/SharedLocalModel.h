// The application's one local model controller: the pinned model's installer in the models
// folder, the person's own model file from the configuration, the setting read from the user
// defaults and written through the configuration file, and its work resumed on the main thread
// through the Qt event loop.
#pragma once

#include <memory>

#include "OmbryLibrary/ai/LocalModelController.h"

namespace Ombry {

std::shared_ptr<OmbryLibrary::LocalModelController> sharedLocalModel();

}  // namespace Ombry
