// Typing a word or a whole line at a pane's prompt for the hover's options panel.
#include "app/ai/PanePromptOperations.h"

#include "TermSession/session/TerminalSurfaceSession.h"
#include "app/session/WeakPane.h"

namespace Ombry::PanePromptOperations {
namespace {

// Builds the operations that type at a pane's prompt and then bring its window forward. inserter
// and replacer go through bound, which checks the prompt once, when the operation is made, and
// hands out nothing if the pane is not ready. The returned function checks at each call that the
// pane still exists.
void bringForward(PaneControls& pane) {
    if (QWidget* window = pane.widget().window()) {
        window->raise();
        window->activateWindow();
    }
    pane.focusSurface();
}

bool atReadyPrompt(PaneControls& pane) {
    const auto* terminal = pane.surfaceSession();
    return pane.model().atPrompt && terminal && !terminal->isAlternateScreenActive();
}

std::optional<Operation> bound(PaneControls& pane,
                               void (*operation)(PaneControls&, const std::string&)) {
    if (!atReadyPrompt(pane)) return std::nullopt;
    // The operation may outlive the pane, so it holds the pane weakly and does nothing once it is
    // gone.
    WeakPane weak(&pane);
    return Operation([weak, operation](const std::string& text) {
        if (weak) operation(*weak, text);
    });
}

}  // namespace

// For the word -v, the typed line "ls" gives " -v ", while "ls " or an empty line gives "-v ".
std::string wordInsertion(const std::string& typedLine, const std::string& word) {
    const bool separate = !typedLine.empty() && typedLine.back() != ' ';
    return (separate ? " " : "") + word + " ";
}

void insertWordAtPrompt(PaneControls& pane, const std::string& word) {
    const auto* terminal = pane.surfaceSession();
    // Without a terminal or a known command line the typed text counts as empty, so no leading
    // space is added.
    const auto typed = terminal ? terminal->promptCommandLine() : std::nullopt;
    pane.insertCommandAtPrompt(wordInsertion(typed.value_or(""), word));
    bringForward(pane);
}

void replaceCommandLineAndFocus(PaneControls& pane, const std::string& line) {
    (void)pane.replaceCommandLine(line);
    bringForward(pane);
}

std::optional<Operation> inserter(PaneControls& pane) {
    return bound(pane, &insertWordAtPrompt);
}

std::optional<Operation> replacer(PaneControls& pane) {
    return bound(pane, &replaceCommandLineAndFocus);
}

}  // namespace Ombry::PanePromptOperations
