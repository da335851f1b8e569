// The failure of reading, validating or editing the settings file, with the sentence shown to
// the user.
#pragma once

#include <exception>
#include <string>

namespace OmbryLibrary {

class ConfigurationError final : public std::exception {
public:
    // invalid carries what is wrong: a key's TOML path, "keybind [n]", "key nesting limit",
    // "nesting limit" or "UTF-8 encoding".
    enum class Case { invalid, unsupportedVersion, tooLarge, ambiguousEdit };

    static ConfigurationError invalid(std::string what) { return ConfigurationError(Case::invalid, std::move(what)); }
    static ConfigurationError unsupportedVersion() { return ConfigurationError(Case::unsupportedVersion, {}); }
    static ConfigurationError tooLarge() { return ConfigurationError(Case::tooLarge, {}); }
    static ConfigurationError ambiguousEdit() { return ConfigurationError(Case::ambiguousEdit, {}); }

    Case failureCase() const { return case_; }
    const std::string& payload() const { return payload_; }
    const char* what() const noexcept override { return sentence_.c_str(); }
    bool operator==(const ConfigurationError& other) const {
        return case_ == other.case_ && payload_ == other.payload_;
    }

private:
    ConfigurationError(Case failureCase, std::string payload);

    Case case_;
    std::string payload_;
    std::string sentence_;
};

}  // namespace OmbryLibrary
