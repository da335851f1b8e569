// Where the command-line tool "ombry" is: the installed data's bin folder, else the folder of
// this program.
#pragma once

#include <filesystem>
#include <optional>

namespace TermMux {

// The folder of the command-line tool, when it is there and executable.
std::optional<std::filesystem::path> commandLineToolFolder();

}  // namespace TermMux
