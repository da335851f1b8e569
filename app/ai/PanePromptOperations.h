// The two prompt operations a pane hands to the hover explanation and its options panel: typing
// one word at the ready prompt, and putting a whole command line in place of the typed one. Both
// run nothing, then bring the pane's window to the front with the pane focused. They are handed
// out only while the pane is at its shell prompt on the primary screen. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Ombry {

class PaneControls;

namespace PanePromptOperations {

using Operation = std::function<void(const std::string&)>;

// One space first unless the typed line is empty or ends with one, then the word and a space.
std::string wordInsertion(const std::string& typedLine, const std::string& word);
void insertWordAtPrompt(PaneControls& pane, const std::string& word);
void replaceCommandLineAndFocus(PaneControls& pane, const std::string& line);
// The operations above bound to the pane (held weakly), or none when it is not at its prompt.
std::optional<Operation> inserter(PaneControls& pane);
std::optional<Operation> replacer(PaneControls& pane);

}  // namespace PanePromptOperations
}  // namespace Ombry
