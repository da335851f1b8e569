// Typing a word or a whole line at a pane's prompt for the hover's options panel.
#include "app/ai/PanePromptOperations.h"

#include <QPointer>

#include "app/pane/PaneView.h"
#include "app/session/OmbrySession.h"  // before any Qt header: the engine names a method emit

namespace Ombry::PanePromptOperations {
namespace {

void bringForward(PaneView& pane) {
    if (QWidget* window = pane.window()) {
        window->raise();
        window->activateWindow();
    }
    pane.focusSurface();
}

bool atReadyPrompt(PaneView& pane) {
    const auto* terminal = pane.surfaceSession();
    return pane.model().atPrompt && terminal && !terminal->isAlternateScreenActive();
}

std::optional<Operation> bound(PaneView& pane, void (*operation)(PaneView&, const std::string&)) {
    if (!atReadyPrompt(pane)) return std::nullopt;
    QPointer<PaneView> weak(&pane);
    return Operation([weak, operation](const std::string& text) {
        if (weak) operation(*weak, text);
    });
}

}  // namespace

std::string wordInsertion(const std::string& typedLine, const std::string& word) {
    const bool separate = !typedLine.empty() && typedLine.back() != ' ';
    return (separate ? " " : "") + word + " ";
}

void insertWordAtPrompt(PaneView& pane, const std::string& word) {
    const auto* terminal = pane.surfaceSession();
    const auto typed = terminal ? terminal->promptCommandLine() : std::nullopt;
    pane.insertCommandAtPrompt(wordInsertion(typed.value_or(""), word));
    bringForward(pane);
}

void replaceCommandLineAndFocus(PaneView& pane, const std::string& line) {
    (void)pane.replaceCommandLine(line);
    bringForward(pane);
}

std::optional<Operation> inserter(PaneView& pane) {
    return bound(pane, &insertWordAtPrompt);
}

std::optional<Operation> replacer(PaneView& pane) {
    return bound(pane, &replaceCommandLineAndFocus);
}

}  // namespace Ombry::PanePromptOperations
