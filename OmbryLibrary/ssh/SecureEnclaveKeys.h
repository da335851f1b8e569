// SSH keys whose private half lives in the machine's secure element, through the system's own
// smart-card tool and ssh's security-key provider library: the listing of the identities that
// exist, and the texts the settings offer (the create and export commands, the ssh configuration
// lines). Only the listing is ever run here; the commands are typed for the user, the lines
// copied.
//
// Invariants: the listing fails soft (an empty list); a label outside [A-Za-z0-9_-]{1,40} gives
// no command, so nothing typed can reach a shell as more than one word. The tools exist only on
// the system that ships them: on this one the feature reports itself unavailable.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

namespace SecureEnclaveKeys {

struct Identity {
    std::string keyType;
    std::string hash;  // the identity's id in lists
    std::string label;
    friend bool operator==(const Identity&, const Identity&) = default;
};

inline constexpr const char* providerPath = "/usr/lib/ssh-keychain.dylib";
inline constexpr const char* smartCardToolPath = "/usr/sbin/sc_auth";
inline constexpr const char* exportCommand =
    "cd ~/.ssh && ssh-keygen -w /usr/lib/ssh-keychain.dylib -K -N \"\"";
inline constexpr const char* defaultIdentityFile = "~/.ssh/id_ecdsa_sk_rk";
inline constexpr std::size_t maximumLabelLength = 40;
inline constexpr double listingTimeout = 10;  // seconds

// Where the two system pieces are looked for; tests point them at stand-ins.
struct Tools {
    std::string provider = providerPath;
    std::string smartCardTool = smartCardToolPath;
};

// A file exists at the provider's path and the smart-card tool is an executable file.
bool isAvailable(const Tools& tools = {});
// The identities the tool lists; empty when the tools are missing or the listing cannot run.
// Blocks for the listing (at most its time-out and the runner's grace).
std::vector<Identity> identities(const Tools& tools = {});
std::vector<Identity> identities(std::string_view parsing);
std::optional<std::string> createCommand(std::string_view label);
std::string configLines(std::string_view identityFile);

}  // namespace SecureEnclaveKeys

}  // namespace OmbryLibrary
