#include "app/entry/PromptEntry.h"

#include "OmbryLibrary/library/CommandStore.h"
#include "app/library/CommandEditorPanel.h"
#include "app/pane/PaneContextMenu.h"
#include "app/pane/PaneView.h"

namespace Ombry {
namespace {

// False when the library could not be read or the command not written: the pane says so.
bool saveToLibrary(const CommandStoreSource& library, const OmbryLibrary::SavedCommand& command) {
    const auto store = library ? library() : nullptr;
    if (!store) return false;
    try {
        store->save(command);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void installPromptEntry(CommandEditorPanel& editor, CommandStoreSource library) {
    PaneView::commandEditor() = [&editor](PaneView& pane, const std::string& line) {
        editor.show(line, pane);
    };
    PaneContextMenu::saveToLibrary() = [library = std::move(library)](
                                           const OmbryLibrary::SavedCommand& command) {
        return saveToLibrary(library, command);
    };
}

void uninstallPromptEntry() {
    PaneView::commandEditor() = nullptr;
    PaneContextMenu::saveToLibrary() = nullptr;
}

}  // namespace Ombry
