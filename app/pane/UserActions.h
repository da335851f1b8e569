// Performing a user action in a pane: an insertion goes to the prompt (never run), a URL to the
// desktop's handler; an action that is not available here beeps and says so in a toast. A URL of
// any scheme but http, https and mailto (a program may have printed it, through {link}) opens
// only after the user confirms it. An instance carries the question and the beep it performs
// with. Main thread.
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

    // Asks whether to open a URL of another scheme; the modal question unless a test puts its
    // own.
    std::function<bool(PaneView& pane, const QUrl& url)> confirmOpening = askToOpen;
    // The beep of a refused action; the pane's unless a test puts its own.
    std::function<void(PaneView& pane)> beep = paneBeep;

    void perform(const OmbryLibrary::UserAction& action,
                 const OmbryLibrary::ActionEnvironment& environment, PaneView& pane) const;
    // "“<title>” is not available here".
    static QString notAvailableToast(const std::string& title);
    // The file's last good document, a warning of this reload shown as the pane's toast; empty
    // without a file.
    static OmbryLibrary::UserActionsDocument reload(OmbryLibrary::UserActionsFile* file,
                                                    PaneView& pane);

    // The modal "Open this link?" question with its Open and Cancel buttons.
    static bool askToOpen(PaneView& pane, const QUrl& url);
    static void paneBeep(PaneView& pane);
};

}  // namespace Ombry
