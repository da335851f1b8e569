// The engine's selection operations: whether there is one, clearing it, selecting everything
// and the selected text.
#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/selection/SelectionController.h"

namespace TermEngine {

// Asks the core for the selection afresh on each call, under the engine lock, so no copy is kept
// here that could go stale.
bool TerminalEngine::hasSelection() const {
    return locked([&] { return core_.currentSelection().has_value(); });
}

bool TerminalEngine::clearSelection() {
    return locked([&] { return core_.setSelection(nullptr); });
}

bool TerminalEngine::selectAll() {
    return locked([&] {
        TesseltSelection selection{};
        // The core first works out the full selection and only then is it installed; if the first
        // step fails, setSelection is not reached and the current selection stays.
        return tesselt_terminal_select_all(core_.terminal(), &selection) == 0 &&
               core_.setSelection(&selection);
    });
}

std::optional<std::string> TerminalEngine::selectionText() {
    return locked([&]() -> std::optional<std::string> {
        // The lookup and the text extraction share one hold of the lock, so the selection still
        // matches the grid it is read from.
        const std::optional<TesseltSelection> selection = core_.currentSelection();
        if (!selection) return std::nullopt;
        return outputText_.selectionText(*selection);
    });
}

}  // namespace TermEngine
