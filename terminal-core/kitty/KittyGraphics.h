#pragma once

#include "apc/KittyCommand.h"
#include "apc/KittyResponse.h"

namespace zaririrovi {

class Terminal;

// Carries out kitty graphics commands on the terminal's active screen and its image storage.
namespace KittyGraphics {

// Runs one command (ids already checked for exclusivity). quiet comes in as the command's level
// and leaves as the effective one (a continued transmission keeps the level of its start).
KittyResponse execute(Terminal& terminal, KittyCommand& command, KittyQuiet& quiet) noexcept;

}  // namespace KittyGraphics

}  // namespace zaririrovi
