#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "VarekSecurity/auth/PasswordPrompt.h"
#include "VarekSecurity/auth/PlatformAuthContext.h"

namespace VarekSecurity {

// Where the authentication stack comes from: the service's file in the system's PAM folder,
// or in a folder of the caller's own (tests).
struct PamConfiguration {
    static constexpr const char* defaultService = "ombry";

    std::string service = defaultService;
    std::optional<std::filesystem::path> folder;
};

// One run of the PAM authentication stack for an account, on the calling thread. The
// conversation asks the prompt for every question of the stack; ending the context dismisses a
// question that is waiting, and the conversation then answers PAM_CONV_ERR.
struct PamAuthentication {
    // How the conversation ended, which decides before the stack's own status.
    enum class ConversationEnd { completed, userCanceled, dismissed, noPrompt, tooLong };

    struct Result {
        int status = 0;  // the PAM status of pam_start or pam_authenticate
        ConversationEnd conversation = ConversationEnd::completed;
        // A module told the person the account is locked after too many failures.
        bool accountLocked = false;
    };

    static Result run(const PamConfiguration& configuration, const std::string& account,
                      const std::string& reason, std::shared_ptr<PasswordPrompt> prompt,
                      std::shared_ptr<PlatformAuthContext> context);
};

// The account of this process's real user (its passwd entry), never taken from the environment.
std::optional<std::string> realUserAccount();

}  // namespace VarekSecurity
