// Saved commands printed as their JSON form in test failures.
#pragma once

#include <ostream>
#include <string>

#include "OmbryLibrary/library/SavedCommand.h"

namespace OmbryLibrary {

inline void PrintTo(const SavedCommand& command, std::ostream* out) {
    std::string text;
    command.appendJSON(text, 0);
    *out << text;
}

}  // namespace OmbryLibrary
