#include "snapshot/RecordWriter.h"

#include "snapshot/Crc32c.h"

namespace zaririrovi {

Status RecordWriter::writeFileHeader() noexcept {
    return sink_.write(SnapshotFileHeader::bytes());
}

Status RecordWriter::finishRecord() noexcept {
    const std::span<const std::byte> payload = payload_.bytes();
    Status status;
    if (payload.size() > payloadLimit_) {
        status = CoreError::payloadTooLarge;
    } else {
        RecordHeader header;
        header.tag = tag_;
        header.length = static_cast<uint32_t>(payload.size());
        header.checksum =
            ~Crc32c::update(RecordHeader::checksumSeed(header.tag, header.length), payload);
        status = sink_.write(header.bytes());
        if (status && !payload.empty()) {
            status = sink_.write(payload);
        }
    }
    abandon();
    return status;
}

}  // namespace zaririrovi
