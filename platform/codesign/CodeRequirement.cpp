/*
 * Parses a requirement from its prefixed text and matches a peer process against it, where both
 * the digest and the current effective user must agree.
 */
#include "platform/codesign/CodeRequirement.h"

#include <unistd.h>

namespace OmbryCodeSign {

std::optional<CodeRequirement> CodeRequirement::fromText(std::string_view text) {
    static constexpr std::string_view prefix = "sha256:";
    if (!text.starts_with(prefix)) return std::nullopt;
    const auto digest = CodeDigest::fromHex(text.substr(prefix.size()));
    if (!digest) return std::nullopt;
    return CodeRequirement{*digest};
}

bool CodeRequirement::isSatisfiedBy(const GuestCode& guest) const {
    return guest.user == ::geteuid() && guest.digest == digest;
}

}  // namespace OmbryCodeSign
