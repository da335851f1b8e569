#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "snapshot/PayloadBuffer.h"
#include "snapshot/RecordHeader.h"
#include "snapshot/SnapshotFormat.h"

namespace zaririrovi {

// Where a snapshot's bytes go (the host's write callback). A refused write is WriteFailed.
class SnapshotSink {
public:
    virtual ~SnapshotSink() = default;
    virtual Status write(std::span<const std::byte> bytes) noexcept = 0;
};

// Writes records: a record is opened, its payload collected whole in memory, then framed and
// sent to the sink in finishRecord. Nothing of a record reaches the sink before it is finished,
// so a failed record leaves no partial bytes behind.
class RecordWriter final {
public:
    // payloadLimit is the frame's limit (RecordHeader::maxPayloadLength); tests lower it.
    RecordWriter(SnapshotSink& sink, Allocator& allocator,
                 uint64_t payloadLimit = RecordHeader::maxPayloadLength) noexcept
        : sink_(sink), payload_(allocator), payloadLimit_(payloadLimit) {}

    // Writes the file header.
    Status writeFileHeader() noexcept;

    // Starts a record: no record may be open.
    void open(RecordTag tag) noexcept {
        tag_ = static_cast<uint16_t>(tag);
        open_ = true;
        payload_.clear();
    }
    bool isOpen() const noexcept { return open_; }
    PayloadBuffer& payload() noexcept { return payload_; }

    // Frames the payload (PayloadTooLarge above the limit) and writes the frame header and the
    // payload; the sink's errors pass through. The record state is empty afterwards, whatever
    // happened.
    Status finishRecord() noexcept { return finishRecord({}); }
    // The same with tail appended to the payload: large bytes (pixels) that reach the sink
    // straight from where they lie, without a copy into the payload buffer.
    Status finishRecord(std::span<const std::byte> tail) noexcept;
    // Drops the open record.
    void abandon() noexcept {
        payload_.clear();
        tag_ = 0;
        open_ = false;
    }

private:
    SnapshotSink& sink_;
    PayloadBuffer payload_;
    uint64_t payloadLimit_;
    uint16_t tag_ = 0;
    bool open_ = false;
};

}  // namespace zaririrovi
