#include "app/remote/SSHTmuxPreviewSelection.h"

namespace Ombry {

bool SSHTmuxPreviewSelection::canPreview(const OmbryLibrary::HostProfile& profile) {
    return profile.transport == OmbryLibrary::HostProfile::Transport::ssh &&
           profile.validationMessages().empty();
}

SSHTmuxPreviewSelection SSHTmuxPreviewSelection::make(
    const std::optional<OmbryLibrary::HostProfile>& profile, const std::string& session) {
    using Case = SSHTmuxPreviewSelectionFailureCase;
    if (!profile) throw Failure(Case::profileRequired);
    if (!canPreview(*profile)) throw Failure(Case::invalidProfile);
    // The profile is valid as saved, so only the session-name rule can fail on the copy.
    OmbryLibrary::HostProfile typed = *profile;
    typed.tmuxSession = session;
    if (!typed.validationMessages().empty()) throw Failure(Case::invalidSession);
    return {*profile, session};
}

}  // namespace Ombry
