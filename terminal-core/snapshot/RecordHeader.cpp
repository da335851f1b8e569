/*
 * Encodes and reads the file header and the frame in front of each record. Reading goes strictly
 * forward: the magic, the version, then readNext frame by frame, which leaves the input at the
 * payload of the record it returns.
 */
#include "snapshot/RecordHeader.h"

#include <cstring>

#include "snapshot/Crc32c.h"
#include "snapshot/LittleEndian.h"
#include "snapshot/RecordPayloadReader.h"
#include "snapshot/SnapshotInput.h"

namespace zaririrovi {

namespace {
// Eight characters without a terminator, so sizeof magic is exactly the number of bytes copied and
// compared.
constexpr char magic[8] = {'T', 'E', 'S', 'S', 'L', 'S', 'N', 'P'};
}  // namespace

SnapshotFileHeader::Bytes SnapshotFileHeader::bytes() noexcept {
    Bytes out{};
    std::memcpy(out.data(), magic, sizeof magic);
    le::store<uint16_t>(out.data() + 8, version);
    return out;
}

Status SnapshotFileHeader::read(SnapshotInput& input) noexcept {
    std::array<std::byte, 8> got{};
    if (Status status = input.readExact(got); !status) {
        return status;
    }
    if (std::memcmp(got.data(), magic, sizeof magic) != 0) {
        return CoreError::invalidMagic;
    }
    std::array<std::byte, 2> version{};
    if (Status status = input.readExact(version); !status) {
        return status;
    }
    return le::load<uint16_t>(version.data()) == SnapshotFileHeader::version
               ? Status::success()
               : Status(CoreError::unsupportedVersion);
}

// The nested stores rely on le::store returning the position after the value, which puts the tag
// at offset 0 and the length at 2.
std::array<std::byte, 6> RecordHeader::tagLength(uint16_t tag, uint32_t length) noexcept {
    std::array<std::byte, 6> out{};
    le::store(le::store(out.data(), tag), length);
    return out;
}

// Starts from the same six bytes the frame holds, so a changed tag or length alters the checksum
// as a changed payload does.
uint32_t RecordHeader::checksumSeed(uint16_t tag, uint32_t length) noexcept {
    return Crc32c::update(Crc32c::initial, tagLength(tag, length));
}

std::array<std::byte, RecordHeader::size> RecordHeader::bytes() const noexcept {
    std::array<std::byte, size> out{};
    le::store(le::store(le::store(out.data(), tag), length), checksum);
    return out;
}

Result<RecordHeader> RecordHeader::readNext(SnapshotInput& input) noexcept {
    for (;;) {
        std::array<std::byte, size> frame{};
        if (Status status = input.readExact(frame); !status) {
            return status.error();
        }
        RecordHeader header;
        header.tag = le::load<uint16_t>(frame.data());
        header.length = le::load<uint32_t>(frame.data() + 2);
        header.checksum = le::load<uint32_t>(frame.data() + 6);
        // A record longer than the input cannot be whole: refused before a reader sizes anything
        // from its length.
        if (const auto left = input.knownRemaining(); left && header.length > *left) {
            return CoreError::endOfStream;
        }
        if (isKnownRecordTag(header.tag)) {
            return header;
        }
        // The payload is consumed through a reader instead of being jumped over, so that finish
        // can verify it and the next loop turn starts at a frame boundary.
        RecordPayloadReader unknown(input, header);
        if (Status skipped = unknown.skip(header.length); !skipped) {
            return skipped.error();
        }
        if (Status finished = unknown.finish(); !finished) {
            return finished.error();
        }
    }
}

}  // namespace zaririrovi
