// The self-check that the command-line tool prints: nine static checks of the environment it
// runs in, each with a status and a fixed explanation of what was and was not inspected.
// Nothing is connected to, no secret is read, no environment value or access group is reported.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VarekSecurity/keychain/KeychainGroupPolicy.h"

namespace OmbryLibrary {

// Where the system's programs and terminal descriptions are looked for.
struct DoctorSystemPaths {
    std::filesystem::path ssh = "/usr/bin/ssh";
    std::vector<std::filesystem::path> terminfo{"/usr/share/terminfo/x/xterm-256color",
                                                "/lib/terminfo/x/xterm-256color"};
};

struct DoctorReport {
    struct Check {
        std::string name;
        std::string status;  // "PASS", "WARN" or "NOT RUN"
        std::string detail;
        bool operator==(const Check&) const = default;
    };

    // Where the tool was installed, with what the build declares of its session daemon.
    struct Installation {
        std::filesystem::path programFolder;  // the folder of the tool's program
        nlohmann::json protocolVersion;       // the build's daemon protocol version; null: none
    };

    static constexpr int version = 1;
    static constexpr const char* daemonProgram = "ombry-sessiond";

    std::vector<Check> checks;

    using KeyringCause = OmbryKeychain::SecretServiceKeychain::Cause;

    // keyringCause: why the keyring cannot serve the build, when the tool asked; the keychain
    // and session daemon checks then name it and what to do.
    static DoctorReport collect(const std::map<std::string, std::string>& environment,
                                const std::filesystem::path& configurationURL,
                                const std::optional<VarekSecurity::KeychainGroupPolicy::Resolution>& keychain,
                                const std::optional<Installation>& installation,
                                const DoctorSystemPaths& system = DoctorSystemPaths(),
                                std::optional<KeyringCause> keyringCause = std::nullopt);

    // What was found of the keyring and what the person can do about it.
    static std::string keyringAdvice(KeyringCause cause);

    // {"version": 1, "checks": [{"name", "status", "detail"}...]} in this key order.
    std::string json() const;
    // Throws nlohmann::json::exception when a key is missing or of the wrong type.
    static DoctorReport fromJSON(std::string_view text);

    bool operator==(const DoctorReport&) const = default;
};

}  // namespace OmbryLibrary
