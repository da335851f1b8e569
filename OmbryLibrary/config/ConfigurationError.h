// The failure of reading, validating or editing the settings file, with the sentence shown to
// the user.
#pragma once

#include <exception>
#include <string>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

// invalid carries what is wrong: a key's TOML path, "keybind [n]", "key nesting limit",
// "nesting limit" or "UTF-8 encoding".
enum class ConfigurationErrorCase { invalid, unsupportedVersion, tooLarge, ambiguousEdit };

class ConfigurationError final
    : public OmbryCommon::CaseFailure<ConfigurationErrorCase, std::string> {
  public:
    static ConfigurationError invalid(std::string what) { return ConfigurationError(Case::invalid, std::move(what)); }
    static ConfigurationError unsupportedVersion() { return ConfigurationError(Case::unsupportedVersion, {}); }
    static ConfigurationError tooLarge() { return ConfigurationError(Case::tooLarge, {}); }
    static ConfigurationError ambiguousEdit() { return ConfigurationError(Case::ambiguousEdit, {}); }

    const char* what() const noexcept override { return sentence_.c_str(); }

  private:
    ConfigurationError(Case failureCase, std::string payload);

    std::string sentence_;
};

}  // namespace OmbryLibrary
