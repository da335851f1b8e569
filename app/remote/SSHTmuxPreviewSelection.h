// What the tmux preview form hands over: a saved ssh profile that can start a preview, exactly as
// it was listed, and the tmux session name exactly as typed (no trimming).
#pragma once

#include <optional>
#include <string>

#include "OmbryLibrary/ssh/HostProfile.h"
#include "common/CaseFailure.h"

namespace Ombry {

enum class SSHTmuxPreviewSelectionFailureCase {
    profileRequired,  // no profile chosen
    invalidProfile,   // a mosh profile, or one whose saved settings fail validation
    invalidSession,   // the typed session name is not acceptable
};

// Never shown: it only keeps "Preview" disabled.
class SSHTmuxPreviewSelectionFailure final
    : public OmbryCommon::CaseFailure<SSHTmuxPreviewSelectionFailureCase> {
  public:
    explicit SSHTmuxPreviewSelectionFailure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override { return "The tmux preview selection is not valid."; }
};

struct SSHTmuxPreviewSelection {
    using Failure = SSHTmuxPreviewSelectionFailure;

    OmbryLibrary::HostProfile profile;
    std::string session;

    // Throws Failure: profileRequired, invalidProfile, invalidSession, tested in that order.
    static SSHTmuxPreviewSelection make(const std::optional<OmbryLibrary::HostProfile>& profile,
                                        const std::string& session);
    // Whether the profile may be offered at all: ssh, and its saved settings valid.
    static bool canPreview(const OmbryLibrary::HostProfile& profile);

    friend bool operator==(const SSHTmuxPreviewSelection&,
                           const SSHTmuxPreviewSelection&) = default;
};

}  // namespace Ombry
