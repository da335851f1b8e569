// The person's own model file as the settings file names it, handed to the local command model
// in place of the installed model.
#pragma once

#include <filesystem>
#include <optional>

#include "OmbryLibrary/config/ConfigurationValues.h"

namespace OmbryLibrary {

// prediction.local_model_file as a path; nothing when the setting is empty.
std::optional<std::filesystem::path> ownModelFile(const ConfigurationValues& values);

}  // namespace OmbryLibrary
