/*
 * Reads the setting as text and maps an empty one to no path; whether the file exists is not
 * checked here.
 */
#include "OmbryLibrary/ai/localmodel/LocalModelFileSetting.h"

namespace OmbryLibrary {

std::optional<std::filesystem::path> ownModelFile(const ConfigurationValues& values) {
    const auto setting = values.value(ConfigurationKey::predictionLocalModelFile);
    const auto& path = std::get<ConfigurationValue::Text>(setting.payload).value;
    if (path.empty()) return std::nullopt;
    return std::filesystem::path(path);
}

}  // namespace OmbryLibrary
