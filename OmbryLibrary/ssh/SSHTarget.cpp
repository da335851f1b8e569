// The user and host rules, the validating makers, and the label and argument vector of a target.
#include "OmbryLibrary/ssh/SSHTarget.h"

#include <algorithm>

#include "OmbryLibrary/ssh/HashCombine.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// Explicit ASCII ranges keep the result independent of the locale.
bool isUserCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// Both alphabets are ASCII, so a byte walk sees every scalar: any byte of a multi-byte
// sequence (or of an invalid one) is refused.
bool containsByteOutside(std::string_view text, bool (*allowed)(char)) {
    // Empty text has no byte outside the alphabet and gives false, so the validators test for
    // emptiness themselves.
    return !std::all_of(text.begin(), text.end(), allowed);
}

bool isHostCharacter(char c) {
    return isUserCharacter(c) || c == ':';
}

bool isDigitsAndDots(std::string_view host) {
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// The first non-empty piece of the host split at ".", or the whole host when there is none.
std::string_view firstLabel(std::string_view host) {
    // Empty pieces are stepped over: for "..x" the start moves 0, 1, 2 and the piece "x" is
    // returned. For ".." the start passes the size and the whole host comes back. Clamping end to
    // the size makes the last piece end at the end of the text.
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        if (end > start) return host.substr(start, end - start);
        start = end + 1;
    }
    return host;
}

}  // namespace

bool SSHTarget::containsInvalidUserCharacter(std::string_view text) {
    return containsByteOutside(text, isUserCharacter);
}

bool SSHTarget::containsInvalidHostCharacter(std::string_view text) {
    return containsByteOutside(text, isHostCharacter);
}

bool SSHTarget::isValidHost(std::string_view host) {
    // The emptiness test must come first, since front() on an empty view is undefined.
    if (host.empty() || host.front() == '-' || host.front() == '.') return false;
    if (containsInvalidHostCharacter(host)) return false;
    // Past the alphabet check the text is pure ASCII, so the character count equals the byte count
    // here.
    return VarekAICore::graphemeCount(host) <= maximumHostLength;
}

bool SSHTarget::isValidUser(std::string_view user) {
    if (user.empty() || user.front() == '-') return false;
    if (containsInvalidUserCharacter(user)) return false;
    return VarekAICore::graphemeCount(user) <= maximumUserLength;
}

std::optional<SSHTarget> SSHTarget::make(std::string host, std::optional<std::string> user,
                                         std::optional<std::uint16_t> port) {
    if (!isValidHost(host)) return std::nullopt;
    if (user && !isValidUser(*user)) return std::nullopt;
    return SSHTarget{std::move(host), std::move(user), port, std::nullopt};
}

std::optional<SSHTarget> SSHTarget::fromDestination(std::string_view destination,
                                                    std::optional<std::uint16_t> port) {
    // With "a@b@c" the user is "a" and the host "b@c", which is then refused because "@" is
    // outside the host alphabet. "@web" is refused too: its user is present but empty, which
    // differs from no user at all.
    const std::size_t at = destination.find('@');
    if (at == std::string_view::npos) return make(std::string(destination), std::nullopt, port);
    return make(std::string(destination.substr(at + 1)), std::string(destination.substr(0, at)),
                port);
}

std::optional<SSHTarget> SSHTarget::fromPlan(SSHLaunchPlan plan) {
    // The destination is read before the plan is moved from, and the target holds its own copies
    // of host and user. A plan whose destination breaks the rules yields nothing.
    auto target = fromDestination(plan.destination, std::nullopt);
    if (target) target->plan = std::move(plan);
    return target;
}

std::string SSHTarget::displayName() const {
    if (plan) return plan->label;
    std::string_view shortHost = host;
    if (host.find(':') == std::string::npos && !isDigitsAndDots(host)) shortHost = firstLabel(host);
    return user ? *user + "@" + std::string(shortHost) : std::string(shortHost);
}

std::string SSHTarget::executable() const {
    return plan ? plan->executable : defaultExecutable;
}

std::vector<std::string> SSHTarget::arguments() const {
    if (plan) return plan->arguments;
    // Element 0 is the program name as the process sees it. "--" ends the options, so the host can
    // only be read as a destination. Port 2222 and user "ann" on "web" give: ssh -p 2222 -l ann --
    // web.
    std::vector<std::string> out{"ssh"};
    if (port) out.insert(out.end(), {"-p", std::to_string(*port)});
    if (user) out.insert(out.end(), {"-l", *user});
    out.insert(out.end(), {"--", host});
    return out;
}

}  // namespace OmbryLibrary

// Feeds in the same four fields that equality compares, so equal targets hash alike. A field left
// out of equality must not be added here.
std::size_t std::hash<OmbryLibrary::SSHTarget>::operator()(
    const OmbryLibrary::SSHTarget& target) const noexcept {
    const auto combine = OmbryLibrary::hashCombine;
    const std::hash<std::string> text;
    std::size_t seed = text(target.host);
    // Each optional field: a presence marker, then its value when present.
    combine(seed, target.user ? 1 : 0);
    if (target.user) combine(seed, text(*target.user));
    combine(seed, target.port ? 1 : 0);
    if (target.port) combine(seed, *target.port);
    combine(seed, target.plan ? 1 : 0);
    if (target.plan) combine(seed, std::hash<OmbryLibrary::SSHLaunchPlan>{}(*target.plan));
    return seed;
}
