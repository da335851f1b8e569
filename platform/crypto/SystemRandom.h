#pragma once

#include <cstdint>
#include <span>

namespace OmbryCrypto {

// The system's cryptographic random generator (the kernel's, through getrandom).
struct SystemRandom {
    // Fills the whole buffer. Gives 0 on success, otherwise the failing call's error number;
    // the buffer's contents are then unspecified.
    static std::int32_t fill(std::span<std::uint8_t> buffer) noexcept;
};

}  // namespace OmbryCrypto
