// Reading reply bodies, bounded by what is left: no read ever looks past the body.
#include "OmbryLibrary/sftp/SFTPReader.h"

#include "OmbryLibrary/process/LossyText.h"
#include "OmbryLibrary/sftp/SFTPFailure.h"

namespace OmbryLibrary::SFTP {

// The caller must check remaining() first: subspan is undefined for a count past the end. The
// result is a view into the body, not a copy.
std::span<const std::uint8_t> Reader::take(std::size_t count) {
    const auto bytes = body_.subspan(position_, count);
    position_ += count;
    return bytes;
}

std::uint32_t Reader::readUInt32() {
    if (remaining() < 4) throw Failure::malformed("truncated uint32");
    std::uint32_t value = 0;
    // Most significant byte first: 00 00 02 01 becomes 513.
    for (const auto byte : take(4)) value = (value << 8) | byte;
    return value;
}

std::uint64_t Reader::readUInt64() {
    if (remaining() < 8) throw Failure::malformed("truncated uint64");
    std::uint64_t value = 0;
    for (const auto byte : take(8)) value = (value << 8) | byte;
    return value;
}

std::span<const std::uint8_t> Reader::readByteSpan() {
    const std::size_t start = position_;
    const std::uint32_t length = readUInt32();
    // The length is compared with what is left rather than added to the position, so a huge value
    // cannot wrap around.
    if (remaining() < length) {
        // Steps back over the length field, so the failed read consumes nothing.
        position_ = start;
        throw Failure::malformed("string length " + std::to_string(length));
    }
    return take(length);
}

Bytes Reader::readBytes() {
    const auto bytes = readByteSpan();
    return Bytes(bytes.begin(), bytes.end());
}

std::string Reader::readString() {
    return lossyUTF8(readByteSpan());
}

Attributes Reader::readAttributes() {
    Attributes attributes;
    // The flags tell which fields follow, in the fixed order read here. Flags 0x05 mean an 8-byte
    // size and then 4 bytes of permissions; the other fields stay absent. Changing the order of
    // the reads would shift every later field.
    const std::uint32_t flags = readUInt32();
    if (flags & attributeSizeFlag) attributes.size = readUInt64();
    if (flags & attributeOwnerFlag) {
        attributes.uid = readUInt32();
        attributes.gid = readUInt32();
    }
    if (flags & attributePermissionsFlag) attributes.permissions = readUInt32();
    if (flags & attributeTimesFlag) {
        attributes.accessTime = readUInt32();
        attributes.modificationTime = readUInt32();
    }
    if (flags & attributeExtendedFlag) {
        // The pairs are not kept but must be passed over, because in a NAME reply the next entry
        // starts right after them.
        const std::uint32_t count = readUInt32();
        if (count > maximumExtendedPairs) throw Failure::malformed("extended attributes");
        for (std::uint32_t pair = 0; pair < count; ++pair) {
            readByteSpan();  // type
            readByteSpan();  // data
        }
    }
    return attributes;
}

}  // namespace OmbryLibrary::SFTP
