// The name sets of the program rules. Each is built once, on first use (safe when several
// threads ask at once), and then only read.
#pragma once

#include <string_view>

namespace OmbryLibrary::ProgramNames {

bool isInterpreter(std::string_view name);
bool isReadOnly(std::string_view name);
bool isShellState(std::string_view name);
bool isNetwork(std::string_view name);
bool isDestructive(std::string_view name);
bool isCloudTool(std::string_view name);

}  // namespace OmbryLibrary::ProgramNames
