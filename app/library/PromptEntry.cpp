#include "app/library/PromptEntry.h"

#include "app/library/CommandEditorPanel.h"
#include "app/pane/PaneView.h"

namespace Ombry {

void installPromptEntry() {
    PaneView::commandEditor() = [](PaneView& pane, const std::string& line) {
        CommandEditorPanel::shared().show(line, pane);
    };
}

}  // namespace Ombry
