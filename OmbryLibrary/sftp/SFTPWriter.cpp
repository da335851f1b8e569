// Writers of the request side of the wire.
#include "OmbryLibrary/sftp/SFTPWriter.h"

namespace OmbryLibrary::SFTP {

void appendUInt32(std::uint32_t value, Bytes& to) {
    for (int shift = 24; shift >= 0; shift -= 8)
        to.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendUInt64(std::uint64_t value, Bytes& to) {
    for (int shift = 56; shift >= 0; shift -= 8)
        to.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendBytes(std::span<const std::uint8_t> bytes, Bytes& to) {
    appendUInt32(static_cast<std::uint32_t>(bytes.size()), to);
    to.insert(to.end(), bytes.begin(), bytes.end());
}

void appendString(std::string_view text, Bytes& to) {
    appendBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, to);
}

void appendAttributes(const Attributes& attributes, Bytes& to) {
    const bool owner = attributes.uid && attributes.gid;
    const bool times = attributes.accessTime && attributes.modificationTime;
    std::uint32_t flags = 0;
    if (attributes.size) flags |= attributeSizeFlag;
    if (owner) flags |= attributeOwnerFlag;
    if (attributes.permissions) flags |= attributePermissionsFlag;
    if (times) flags |= attributeTimesFlag;
    appendUInt32(flags, to);
    if (attributes.size) appendUInt64(*attributes.size, to);
    if (owner) {
        appendUInt32(*attributes.uid, to);
        appendUInt32(*attributes.gid, to);
    }
    if (attributes.permissions) appendUInt32(*attributes.permissions, to);
    if (times) {
        appendUInt32(*attributes.accessTime, to);
        appendUInt32(*attributes.modificationTime, to);
    }
}

Bytes packet(PacketType type, std::optional<std::uint32_t> id, const PayloadWriter& payload) {
    Bytes bytes(4, 0);  // the length, filled in below
    bytes.push_back(static_cast<std::uint8_t>(type));
    if (id) appendUInt32(*id, bytes);
    if (payload) payload(bytes);
    const auto length = static_cast<std::uint32_t>(bytes.size() - 4);
    for (int index = 0; index < 4; ++index)
        bytes[static_cast<std::size_t>(index)] =
            static_cast<std::uint8_t>(length >> (24 - 8 * index));
    return bytes;
}

Bytes initPacket() {
    return packet(PacketType::initialize, std::nullopt,
                  [](Bytes& to) { appendUInt32(protocolVersion, to); });
}

}  // namespace OmbryLibrary::SFTP
