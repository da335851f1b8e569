// Where the application's configuration file lives: inside the QA profile's configuration root
// under a valid profile, else the user's configuration folder.
#pragma once

#include <filesystem>

#include "OmbryLibrary/config/ConfigurationFile.h"
#include "app/profile/AppValidationProfile.h"

namespace Ombry {

inline std::filesystem::path configurationFilePath() {
    using OmbryLibrary::ConfigurationFile;
    if (const auto* profile = AppValidationProfile::active())
        return profile->configurationRoot / ConfigurationFile::folderName /
               ConfigurationFile::fileName;
    return ConfigurationFile::defaultURL();
}

}  // namespace Ombry
