// The application's user actions file (actions.toml beside ombry.toml), shared by the palette,
// the pane context menu and "Edit Actions…", and that menu item's action: it writes the
// commented template when the file is missing and opens the file. Main thread.
#pragma once

#include <QString>
#include <functional>

#include "OmbryLibrary/config/UserActionsFile.h"
#include "app/menu/MenuTarget.h"

namespace Ombry {

struct AppActions {
    static constexpr const char* targetName = "AppActions.Target";

    // Made on first use for the folder of the settings file; destroyed with the program's
    // statics (the pane context menus read it from panes that carry no context of their own).
    static OmbryLibrary::UserActionsFile& actionsFile();
    // Writes the template when missing and opens the file; an alert "actions.toml could not be
    // created" when the template cannot be written.
    static void editActionsFile();
    // "Edit Actions…"'s target's actions (the composition root's target).
    static MenuTarget::Actions menuActions();
    // The alert; replaceable for tests.
    static std::function<void(const QString& message, const QString& information)>& alert();
};

}  // namespace Ombry
