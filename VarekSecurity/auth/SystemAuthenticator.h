#pragma once

#include <memory>

#include "VarekSecurity/auth/Authenticator.h"
#include "VarekSecurity/auth/PamAuthentication.h"
#include "VarekSecurity/auth/PasswordPrompt.h"

namespace VarekSecurity {

// Owner authentication on this machine: the login password of the real user, checked by the PAM
// stack of the service "ombry" in this process (pam_unix reads the password database through its
// unprivileged helper), on a thread of its own per check. The question is asked through the
// host's prompt; without one nothing can be evaluated (notInteractive). There is no biometry and
// no companion device: those policies report biometryNotAvailable.
class SystemAuthenticator final : public Authenticator {
  public:
    explicit SystemAuthenticator(std::shared_ptr<PasswordPrompt> prompt,
                                 PamConfiguration configuration = {})
        : prompt_(std::move(prompt)), configuration_(std::move(configuration)) {}

    OmbryAsync::Awaitable<AuthAvailability> availability(AuthPolicy policy) override;
    OmbryAsync::Awaitable<std::shared_ptr<AuthContext>> authenticate(AuthPolicy policy,
                                                                     std::string reason) override;
    OmbryAsync::Awaitable<std::optional<std::vector<std::uint8_t>>> biometryDomainState() override;

    // The error a finished PAM run stands for; nothing for a success.
    static std::optional<AuthError> errorOf(const PamAuthentication::Result& result);

  private:
    // Whether the policy can be evaluated now: the error when not.
    std::optional<AuthError> evaluationRefusal(AuthPolicy policy) const;

    std::shared_ptr<PasswordPrompt> prompt_;
    PamConfiguration configuration_;
};

}  // namespace VarekSecurity
