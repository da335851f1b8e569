#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryCodeSign {

// The SHA-256 digest of a program's bytes: what a program's code identity is checked against.
struct CodeDigest {
    static constexpr std::size_t length = 32;
    std::array<std::uint8_t, length> bytes{};

    // Exactly 64 hexadecimal digits (either case); nothing otherwise.
    static std::optional<CodeDigest> fromHex(std::string_view text);
    // The digest of everything readable from the descriptor's current offset to its end;
    // nothing when a read fails.
    static std::optional<CodeDigest> ofDescriptor(int descriptor);

    // 64 lower-case hexadecimal digits.
    std::string hex() const;

    bool operator==(const CodeDigest&) const = default;
};

}  // namespace OmbryCodeSign
