/*
 * Fills three hooks owned by other classes: the pane's command editor, the application's URL
 * opening and the pane menu's save to the library. The first captures the editor by reference, so
 * uninstallPromptEntry must run before that editor is destroyed; the other two hold no reference
 * to it and stay set.
 */
#include "app/library/PromptEntry.h"

#include "OmbryLibrary/library/CommandStore.h"
#include "app/desktop/ApplicationService.h"
#include "app/library/CommandEditorPanel.h"
#include "app/library/CommandHandoffReview.h"
#include "app/library/LibraryPanel.h"
#include "app/pane/PaneContextMenu.h"
#include "app/pane/PaneView.h"

namespace Ombry {
namespace {

// False when the library could not be read or the command not written: the pane says so.
bool saveToSharedLibrary(const OmbryLibrary::SavedCommand& command) {
    const auto store = LibraryPanel::shared().commandStore();
    if (!store) return false;
    try {
        store->save(command);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void installPromptEntry(CommandEditorPanel& editor) {
    PaneView::commandEditor() = [&editor](PaneView& pane, const std::string& line) {
        editor.show(line, pane);
    };
    ApplicationService::openURLs() = CommandHandoffReview::openURLs;
    PaneContextMenu::saveToLibrary() = saveToSharedLibrary;
}

void uninstallPromptEntry() {
    PaneView::commandEditor() = nullptr;
}

}  // namespace Ombry
