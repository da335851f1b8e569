#include "app/entry/PromptEntry.h"

#include "OmbryLibrary/library/CommandStore.h"
#include "app/library/CommandEditorPanel.h"
#include "app/pane/PaneView.h"
#include "app/session/PaneEffects.h"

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

void installPromptEntry(PaneEffects& effects, CommandEditorPanel& editor,
                        CommandStoreSource library) {
    effects.openCommandEditor = [&editor](PaneView& pane, const std::string& line) {
        editor.show(line, pane);
    };
    effects.saveToLibrary = [library = std::move(library)](
                                const OmbryLibrary::SavedCommand& command) {
        return saveToLibrary(library, command);
    };
}

}  // namespace Ombry
