#include "app/library/PromptEntry.h"

#include "app/desktop/ApplicationService.h"
#include "app/library/CommandEditorPanel.h"
#include "app/library/CommandHandoffReview.h"
#include "app/library/MiratCommandImportPanel.h"
#include "app/palette/ActionPalette.h"
#include "app/pane/PaneView.h"

namespace Ombry {

void installPromptEntry() {
    PaneView::commandEditor() = [](PaneView& pane, const std::string& line) {
        CommandEditorPanel::shared().show(line, pane);
    };
    ActionPalette::registerMenuTarget();
    ApplicationService::openURLs() = CommandHandoffReview::openURLs;
    MiratCommandImportPanel::registerMenuTarget();
}

}  // namespace Ombry
