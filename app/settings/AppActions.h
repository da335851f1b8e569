// The application's user actions file (actions.toml beside ombry.toml), shared by the palette,
// the pane context menu and "Edit Actions…", and that menu item's target: it writes the
// commented template when the file is missing and opens the file. Main thread.
#pragma once

#include <QString>
#include <functional>

#include "OmbryLibrary/config/UserActionsFile.h"

namespace Ombry {

struct AppActions {
    static constexpr const char* targetName = "AppActions.Target";

    // Made on first use for the folder of the settings file.
    static OmbryLibrary::UserActionsFile& actionsFile();
    // Writes the template when missing and opens the file; an alert "actions.toml could not be
    // created" when the template cannot be written.
    static void editActionsFile();
    // Registers "Edit Actions…"'s target with the menu dispatcher.
    static void registerMenuTarget();
    // The alert; replaceable for tests.
    static std::function<void(const QString& message, const QString& information)>& alert();
};

}  // namespace Ombry
