#pragma once

#include <optional>
#include <string_view>

#include "platform/codesign/CodeDigest.h"
#include "platform/codesign/GuestCode.h"

namespace OmbryCodeSign {

// What a running program must be to be trusted: run by the effective user of this process,
// from a program file with the given digest.
struct CodeRequirement {
    CodeDigest digest;

    // The text form "sha256:" followed by 64 hexadecimal digits; nothing for any other text.
    static std::optional<CodeRequirement> fromText(std::string_view text);

    bool isSatisfiedBy(const GuestCode& guest) const;
};

}  // namespace OmbryCodeSign
