#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>

namespace TermPTY::SessionDaemonHandshake {

// The per-session proof of access to a daemon session: exactly 32 bytes, made from random bytes
// at launch, compared in constant time, and always printed as "<session capability>".
class Capability final {
  public:
    static constexpr std::size_t length = 32;

    // Nothing unless the bytes are exactly 32; they are copied.
    static std::optional<Capability> make(std::span<const std::uint8_t> bytes);

    // A fresh capability from the kernel's random generator (getrandom). Throws
    // std::system_error when the generator fails.
    static Capability generate();

    std::span<const std::uint8_t, length> bytes() const { return bytes_; }

    // Whether the candidate is exactly these 32 bytes, compared in constant time over all of
    // them; a candidate of another length fails without comparing.
    bool matches(std::span<const std::uint8_t> candidate) const;

    bool operator==(const Capability& other) const { return matches(other.bytes_); }

  private:
    explicit Capability(std::span<const std::uint8_t, length> bytes);

    std::array<std::uint8_t, length> bytes_{};
};

std::ostream& operator<<(std::ostream& out, const Capability& capability);

// Whether two equally long byte ranges are equal; the time taken depends only on the length.
bool constantTimeEqual(std::span<const std::uint8_t> left, std::span<const std::uint8_t> right);

}  // namespace TermPTY::SessionDaemonHandshake
