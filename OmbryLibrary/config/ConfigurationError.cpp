#include "OmbryLibrary/config/ConfigurationError.h"

namespace OmbryLibrary {

namespace {

std::string sentenceOf(ConfigurationError::Case failureCase, const std::string& payload) {
    using Case = ConfigurationError::Case;
    switch (failureCase) {
        case Case::invalid: return "Invalid configuration value for " + payload + ".";
        case Case::unsupportedVersion:
            return "This configuration requires a newer Ombry version. The file has been retained.";
        case Case::tooLarge: return "Configuration exceeds the 128 KB limit.";
        case Case::ambiguousEdit:
            return "This setting uses TOML syntax that cannot be edited safely here. Edit the file directly; no "
                   "bytes have been changed.";
    }
    return {};
}

}  // namespace

ConfigurationError::ConfigurationError(Case failureCase, std::string payload)
    : CaseFailure(failureCase, std::move(payload)),
      sentence_(sentenceOf(failureCase, this->payload())) {}

}  // namespace OmbryLibrary
