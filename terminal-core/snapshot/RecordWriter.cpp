/*
 * Turns a collected payload and an optional tail into one framed record, with the checksum run
 * over both in the order they are sent, so a reader sees a single stretch of bytes.
 */
#include "snapshot/RecordWriter.h"

#include "snapshot/Crc32c.h"

namespace zaririrovi {

Status RecordWriter::writeFileHeader() noexcept {
    return sink_.write(SnapshotFileHeader::bytes());
}

Status RecordWriter::finishRecord(std::span<const std::byte> tail) noexcept {
    const std::span<const std::byte> payload = payload_.bytes();
    const uint64_t length = uint64_t{payload.size()} + tail.size();
    Status status;
    // Checked in 64 bits before the length is narrowed to 32; a record that is too large sends
    // nothing.
    if (length > payloadLimit_ || length > RecordHeader::maxPayloadLength) {
        status = CoreError::payloadTooLarge;
    } else {
        RecordHeader header;
        header.tag = tag_;
        header.length = static_cast<uint32_t>(length);
        const uint32_t crc = Crc32c::update(RecordHeader::checksumSeed(header.tag, header.length), payload);
        header.checksum = ~Crc32c::update(crc, tail);
        status = sink_.write(header.bytes());
        if (status && !payload.empty()) status = sink_.write(payload);
        if (status && !tail.empty()) status = sink_.write(tail);
    }
    abandon();
    return status;
}

}  // namespace zaririrovi
