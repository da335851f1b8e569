#include "app/remote/RemotePanes.h"

#include "app/pane/ClipboardPaste.h"
#include "app/remote/ProductionPasteGuard.h"

namespace Ombry {

void installRemotePanes() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    PasteHooks::shared().confirmProductionPaste = [](const std::string& text, PaneView& pane) {
        return confirmProductionPaste(pane, text);
    };
}

}  // namespace Ombry
