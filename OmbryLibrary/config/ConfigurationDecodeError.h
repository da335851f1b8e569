// An error of the TOML reader, passed on as the reader describes it: its description followed
// by the line and column where it was found.
#pragma once

#include <exception>
#include <string>

namespace OmbryLibrary {

class ConfigurationDecodeError final : public std::exception {
public:
    explicit ConfigurationDecodeError(std::string sentence) : sentence_(std::move(sentence)) {}
    const char* what() const noexcept override { return sentence_.c_str(); }

private:
    std::string sentence_;
};

}  // namespace OmbryLibrary
