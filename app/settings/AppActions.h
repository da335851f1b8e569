// Where the application's user actions file is (actions.toml beside ombry.toml; the composition
// root owns the file and hands it to the palette and the panes' context menus), and "Edit
// Actions…": it writes the commented template when the file is missing and opens the file.
// Main thread.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

#include "OmbryLibrary/config/UserActionsFile.h"
#include "app/menu/MenuTarget.h"

namespace Ombry {

struct AppActions {
    static constexpr const char* targetName = "AppActions.Target";

    // Shows a warning with its information; a test passes its own.
    using Alert = std::function<void(const QString& message, const QString& information)>;
    // The application-wide modal warning box, waited for.
    static void modalAlert(const QString& message, const QString& information);

    // In the folder of the settings file.
    static std::filesystem::path fileURL();
    // Writes the template when missing and opens the file; the alert "actions.toml could not be
    // created" when the template cannot be written.
    static void editActionsFile(const OmbryLibrary::UserActionsFile& file,
                                const Alert& alert = modalAlert);
    // "Edit Actions…"'s target's actions on the file (the composition root's target).
    static MenuTarget::Actions menuActions(const OmbryLibrary::UserActionsFile& file,
                                           Alert alert = modalAlert);
};

}  // namespace Ombry
