// One completion row for the word at the end of a command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace OmbryLibrary {

struct SpecCompletion {
    enum class Kind : std::uint8_t { subcommand, option, argument, files, folders };

    Kind kind = Kind::subcommand;
    std::string name;  // empty for files and folders
    std::optional<std::string> summary;
    std::string suffix;  // name without the current word's characters; empty for paths

    friend bool operator==(const SpecCompletion&, const SpecCompletion&) = default;
};

// "subcommand", "option", "argument", "files", "folders".
const char* rawValue(SpecCompletion::Kind kind);

}  // namespace OmbryLibrary
