// The saved-command editor's save rules.
#include "OmbryLibrary/library/CommandEditorForm.h"

#include <algorithm>

#include "OmbryLibrary/library/LibraryText.h"
#include "OmbryLibrary/safety/DisguisingCharacters.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

CommandEditorForm::CommandEditorForm(SavedCommand edited)
    : command(std::move(edited)), abbreviation(command.abbreviation.value_or("")) {
    for (std::size_t i = 0; i < command.tags.size(); ++i) {
        if (i > 0) tags += tagSeparator;
        tags += command.tags[i];
    }
}

bool CommandEditorForm::canSave() const {
    return !trimmedBlanks(command.commandTemplate).empty() && !titleProblem();
}

std::optional<std::string> CommandEditorForm::titleProblem() const {
    return disguisedNameProblem(command.title, "Title");
}

SavedCommand CommandEditorForm::built() const {
    // Starting from the working copy keeps the fields that the steps below do not touch.
    SavedCommand result = command;
    result.tags.clear();
    std::string_view rest = tags;
    while (true) {
        const auto comma = rest.find(',');
        // Without a comma, substr() takes all that is left, so the last tag needs no case of its
        // own. "a, ,b" gives "a" and "b".
        const auto piece = trimmedBlanks(rest.substr(0, comma));
        if (!piece.empty()) result.tags.emplace_back(piece);
        // Must come before the prefix is removed: npos + 1 wraps to 0, which would remove nothing
        // and loop forever.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    const auto typed = trimmedBlanks(abbreviation);
    if (typed.empty() || typed.find(' ') != std::string_view::npos)
        result.abbreviation.reset();
    else
        result.abbreviation = std::string(typed);
    if (result.title.empty())
        result.title = prefixCharacters(result.commandTemplate, titleCharacters);
    return result;
}

std::string CommandEditorForm::prefixCharacters(std::string_view text, std::size_t count) {
    const auto boundaries = VarekAICore::graphemeBoundaries(text);
    // There is one boundary more than there are characters, and an empty text may have none.
    const auto characters = boundaries.empty() ? 0 : boundaries.size() - 1;
    if (characters <= count) return std::string(text);
    // boundaries[count] is the byte offset just after the last kept character, so the cut never
    // splits one.
    return std::string(text.substr(0, boundaries[count]));
}

}  // namespace OmbryLibrary
