/*
 * Serves one payload either straight from the input's buffer or in chunks through a buffer of its
 * own; both ways share the cursor pair at_ and end_. read and skip drain the bytes between the two
 * and call refill once they meet. finish has to come last, since it settles the checksum and is
 * what moves the input past a payload read in place.
 */
#include "snapshot/RecordPayloadReader.h"

#include <algorithm>
#include <cstring>

#include "snapshot/Crc32c.h"
#include "snapshot/SnapshotInput.h"

namespace zaririrovi {

// With 200 bytes buffered, a 200-byte payload is read in place and a 201-byte one is streamed.
RecordPayloadReader::RecordPayloadReader(SnapshotInput& input, const RecordHeader& header) noexcept
    : input_(&input), header_(header) {
    const std::span<const std::byte> buffered = input.buffered();
    slice_ = buffered.size() >= header.length;
    if (slice_) {
        data_ = buffered.data();
        end_ = header.length;
    } else {
        unread_ = header.length;
        running_ = RecordHeader::checksumSeed(header.tag, header.length);
    }
}

RecordPayloadReader RecordPayloadReader::overBytes(std::span<const std::byte> bytes) noexcept {
    RecordPayloadReader reader;
    reader.header_.length = static_cast<uint32_t>(bytes.size());
    reader.data_ = bytes.data();
    reader.end_ = bytes.size();
    return reader;
}

Status RecordPayloadReader::refill() noexcept {
    if (slice_ || unread_ == 0) {
        return CoreError::endOfStream;
    }
    // Capped by what is left of the payload, so the next record's bytes stay in the input: of 300
    // unread bytes the first call asks for 256, the next for 44 if all 256 came.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(unread_, buffer_.size()));
    Result<size_t> got = input_->read(std::span(buffer_).first(want));
    if (!got) {
        return got.error();
    }
    if (*got == 0) {
        return CoreError::endOfStream;
    }
    running_ = Crc32c::update(running_, std::span(buffer_).first(*got));
    unread_ -= *got;
    at_ = 0;
    end_ = *got;
    return Status::success();
}

Result<size_t> RecordPayloadReader::read(std::span<std::byte> out) noexcept {
    if (out.empty()) {
        return size_t{0};
    }
    if (at_ == end_) {
        if (Status filled = refill(); !filled) {
            // The end is a count of zero here, while other failures of the input pass through.
            return filled.error() == CoreError::endOfStream ? Result<size_t>(size_t{0})
                                                            : Result<size_t>(filled.error());
        }
    }
    const size_t n = std::min(out.size(), end_ - at_);
    std::memcpy(out.data(), base() + at_, n);
    at_ += n;
    return n;
}

Status RecordPayloadReader::skip(uint64_t n) noexcept {
    while (n != 0) {
        if (at_ == end_) {
            if (Status filled = refill(); !filled) {
                return filled;
            }
        }
        const size_t step = static_cast<size_t>(std::min<uint64_t>(n, end_ - at_));
        at_ += step;
        n -= step;
    }
    return Status::success();
}

Status RecordPayloadReader::finish() noexcept {
    if (remaining() != 0) {
        return CoreError::payloadNotExhausted;
    }
    if (input_ == nullptr) {
        return Status::success();
    }
    uint32_t running = running_;
    if (slice_) {
        running = Crc32c::update(RecordHeader::checksumSeed(header_.tag, header_.length),
                                 {data_, end_});
    }
    // The stored checksum is the complement of the running value, so a match makes the XOR all
    // ones.
    if ((running ^ header_.checksum) != 0xFFFFFFFF) {
        return CoreError::invalidChecksum;
    }
    // A mismatch returns before this, leaving the input at the payload's start.
    if (slice_) {
        input_->consume(end_);
    }
    return Status::success();
}

}  // namespace zaririrovi
