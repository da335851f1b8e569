// The saved-command editor's form: a working copy of the command with its tags and abbreviation
// as typed, and the rules that turn the typed texts back into a command on save.
// Nothing outside sees the edits until built() is handed to the library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "OmbryLibrary/library/SavedCommand.h"

namespace OmbryLibrary {

class CommandEditorForm final {
  public:
    // Characters of the template that make the title of an untitled command.
    static constexpr std::size_t titleCharacters = 40;
    static constexpr std::string_view tagSeparator = ", ";

    // The tags joined with ", ", the abbreviation or "".
    explicit CommandEditorForm(SavedCommand command);

    SavedCommand command;
    std::string tags;
    std::string abbreviation;

    // Whether the template holds more than spaces and tabs (a line break counts as content) and
    // the title has no problem.
    bool canSave() const;
    // Why the typed title cannot be saved: it holds characters that would not show as themselves
    // (fillers, blank marks, direction controls); none when it may.
    std::optional<std::string> titleProblem() const;
    // The command to store: tags split at commas and trimmed, empty ones dropped; the trimmed
    // abbreviation, none when empty or holding a space; an exactly empty title becomes the
    // first titleCharacters characters of the template.
    SavedCommand built() const;

    // The first count user-perceived characters of the text.
    static std::string prefixCharacters(std::string_view text, std::size_t count);
};

}  // namespace OmbryLibrary
