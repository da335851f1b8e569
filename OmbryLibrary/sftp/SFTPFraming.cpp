// The framing of the incoming stream.
#include "OmbryLibrary/sftp/SFTPFraming.h"

#include <cstdint>

#include "OmbryLibrary/sftp/SFTPFailure.h"

namespace OmbryLibrary::SFTP {

std::vector<Bytes> frames(std::span<const std::uint8_t> appending, Bytes& buffer) {
    // The buffer belongs to the caller and carries an unfinished packet from one call to the next,
    // so the same one must be passed for the whole stream.
    buffer.insert(buffer.end(), appending.begin(), appending.end());
    std::vector<Bytes> packets;
    std::size_t start = 0;
    while (buffer.size() - start >= 4) {
        std::uint64_t length = 0;  // widened before any arithmetic
        // Big-endian: the bytes 00 00 01 05 give 261.
        for (std::size_t index = 0; index < 4; ++index)
            length = (length << 8) | buffer[start + index];
        // Checked before the body has arrived, so a bad length fails at once instead of waiting
        // for bytes.
        if (length == 0 || length > maximumPacketLength)
            throw Failure::malformed("packet length " + std::to_string(length));
        if (buffer.size() - start < 4 + length) break;
        const auto first = buffer.begin() + static_cast<std::ptrdiff_t>(start + 4);
        packets.emplace_back(first, first + static_cast<std::ptrdiff_t>(length));
        start += 4 + length;
    }
    // Done once after the loop, so the remaining bytes are moved down once rather than for each
    // packet.
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
    return packets;
}

}  // namespace OmbryLibrary::SFTP
