// The Files model's description of a pane, read from its session.
#include "app/files/FilesPaneDescription.h"

#include "app/pane/PaneView.h"
#include "app/session/OmbrySession.h"

namespace Ombry {

// Takes the values as they are at the moment of the call; the description does not follow the
// session, so callers ask again for newer ones.
OmbryLibrary::FilesPane filesPaneOf(const OmbrySession& session) {
    OmbryLibrary::FilesPane pane;
    pane.launchDirectory = session.launch().directory;
    pane.reportedDirectory = session.history().currentDirectory();
    pane.remote = session.remote();
    pane.trackerHost = session.remoteContext()->currentHost();
    pane.trackerPath = session.remoteContext()->currentPath();
    return pane;
}

std::optional<OmbryLibrary::FilesPane> filesPaneOf(const PaneView& pane) {
    // The pointer form of the cast gives null for another kind of session, where the reference
    // form would throw.
    const auto* session = dynamic_cast<const OmbrySession*>(&pane.session());
    if (!session) return std::nullopt;
    return filesPaneOf(*session);
}

}  // namespace Ombry
