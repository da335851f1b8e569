/*
 * Derives mode-table keys from a mode command's numbers and builds the warnings for unknown ones.
 */
#include "parser/CsiCommand.h"

#include "parser/Mode.h"

namespace zaririrovi {

std::optional<std::uint16_t> CsiCommand::Modes::modeKey(std::size_t i) const {
    // An index past the end yields the same empty result as a number that can't be a mode.
    if (i >= numbers.size()) return std::nullopt;
    return zaririrovi::modeKey(numbers.at(i), ansi);
}

CsiWarning CsiCommand::Modes::unknownModeWarning(std::size_t i) const {
    // Unlike modeKey, this has no range check, so i must be below numbers.size().
    const std::uint16_t number = numbers.at(i);
    CsiWarning warning;
    warning.follows = CsiWarning::Follows::number;
    warning.number = number;
    switch (action) {
        case ModeAction::set:
        case ModeAction::reset:
            warning.text = "unimplemented mode: ";
            // A number that can never be a mode keeps its own value as the key.
            warning.onceKey = zaririrovi::modeKey(number, ansi).value_or(number);
            break;
        // Save and restore leave onceKey at its default.
        case ModeAction::save:
            warning.text = "unimplemented save mode: ";
            break;
        case ModeAction::restore:
            warning.text = "unimplemented restore mode: ";
            break;
    }
    return warning;
}

}  // namespace zaririrovi
