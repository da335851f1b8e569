// Performing a user action in a pane: an insertion goes to the prompt (never run), a URL to the
// desktop's handler; an action that is not available here beeps and says so in a toast. A URL of
// any scheme but http, https and mailto (a program may have printed it, through {link}) opens
// only after the user confirms it. Main thread.
#pragma once

#include <QString>
#include <QUrl>
#include <array>
#include <functional>

#include "OmbryLibrary/config/UserAction.h"
#include "OmbryLibrary/config/UserActionsFile.h"

namespace Ombry {

class PaneView;

struct UserActions {
    // Opened without asking.
    static constexpr std::array<const char*, 3> directSchemes{"http", "https", "mailto"};

    static void perform(const OmbryLibrary::UserAction& action,
                        const OmbryLibrary::ActionEnvironment& environment, PaneView& pane);
    // "“<title>” is not available here".
    static QString notAvailableToast(const std::string& title);
    // The file's last good document, a warning of this reload shown as the pane's toast; empty
    // without a file.
    static OmbryLibrary::UserActionsDocument reload(OmbryLibrary::UserActionsFile* file,
                                                    PaneView& pane);

    // Asks whether to open a URL of another scheme; replaceable for tests.
    static std::function<bool(PaneView& pane, const QUrl& url)>& confirmOpening();
    // The system beep of a refused action; replaceable for tests.
    static std::function<void(PaneView& pane)>& beep();
};

}  // namespace Ombry
