/*
 * Makes and compares the 32-byte session proof. Both ways of building one end in the private
 * constructor, which takes a span of fixed length, so an object of any other size cannot exist.
 * Comparison goes through constantTimeEqual, and printing never touches the bytes.
 */
#include "pty/wire/SessionDaemonHandshakeCapability.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <system_error>

namespace TermPTY::SessionDaemonHandshake {

Capability::Capability(std::span<const std::uint8_t, length> bytes) {
    std::memcpy(bytes_.data(), bytes.data(), length);
}

std::optional<Capability> Capability::make(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != length) {
        return std::nullopt;
    }
    return Capability(bytes.first<length>());
}

Capability Capability::generate() {
    std::array<std::uint8_t, length> bytes{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked: after 20, the next call requests the remaining
    // 12. An interrupted call is repeated with filled unchanged.
    while (filled < length) {
        const ssize_t count = getrandom(bytes.data() + filled, length - filled, 0);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(count);
    }
    return Capability(bytes);
}

bool Capability::matches(std::span<const std::uint8_t> candidate) const {
    return candidate.size() == length && constantTimeEqual(bytes_, candidate);
}

std::ostream& operator<<(std::ostream& out, const Capability&) {
    return out << "<session capability>";
}

bool constantTimeEqual(std::span<const std::uint8_t> left, std::span<const std::uint8_t> right) {
    if (left.size() != right.size()) {
        return false;
    }
    // Every byte is looked at; the volatile accumulator keeps the compiler from stopping early.
    volatile std::uint8_t difference = 0;
    for (std::size_t index = 0; index < left.size(); ++index) {
        // Differing bits are only ever added: 0x0F against 0x0E sets 0x01, which stays set however
        // the later bytes compare.
        difference = static_cast<std::uint8_t>(difference | (left[index] ^ right[index]));
    }
    return difference == 0;
}

}  // namespace TermPTY::SessionDaemonHandshake
