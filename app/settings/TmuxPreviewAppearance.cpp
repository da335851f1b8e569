/*
 * Hooks a preview panel to the configuration through a callback for new panes and a signal for
 * open ones.
 */
#include "app/settings/TmuxPreviewAppearance.h"

#include "app/remote/SSHTmuxPreviewPanel.h"
#include "app/settings/AppConfiguration.h"

namespace Ombry {

void dressTmuxPreviewPanes(SSHTmuxPreviewPanel& panel, const AppConfiguration& configuration) {
    panel.services().dressPane = [&configuration](TermView::TerminalSurfaceView& view) {
        configuration.appearance().applyTo(view);
    };
    // Unique, so calling this again does not redress twice per change.
    QObject::connect(&configuration, &AppConfiguration::changed, &panel,
                     &SSHTmuxPreviewPanel::redressPanes, Qt::UniqueConnection);
}

}  // namespace Ombry
