/*
 * Opens a page record and decodes it into a page that the caller provides. open() checks the
 * header and works out the capacity; the caller must create the page with exactly that capacity
 * before decodeInto() fills it. In between, the rest of the payload either waits in a buffer of
 * its own or is left in the input to be read as a stream. Both ways end in decodePagePayload, and
 * the payload is finished after a successful decode.
 */
#include "snapshot/PageRecordReader.h"

#include <algorithm>

#include "snapshot/PageRecordFormat.h"
#include "snapshot/SnapshotInput.h"

namespace zaririrovi {

namespace {

using Format = PageRecordFormat;

// The fewest payload bytes a header's counts need: the header, the style records, the
// shortest hyperlink records, an empty record per row and the grapheme count.
uint64_t minimumPayload(const PageRecordHeader& h) {
    // A header with 24 rows and no styles or hyperlinks needs 20 + 72 + 4 = 96 bytes.
    return PageRecordHeader::size + Format::styleRecordSize * h.styleRecords +
           Format::minimumHyperlinkRecordSize * h.hyperlinkRecords +
           Format::rowHeaderSize * static_cast<uint64_t>(h.rows) + 4;
}

// The stored capacity, its grapheme and string room no larger than the payload could fill.
PageCapacity boundedCapacity(const PageRecordHeader& h, uint64_t payloadLength) {
    PageCapacity capacity = h.capacity();
    const PageCapacity standard = PageCapacity::standard();
    const uint64_t fill = payloadLength * PageRecordReader::capacityBytesPerPayloadByte;
    const auto bounded = [fill](uint32_t stored, uint32_t floor) {
        // Never more than the stored value: the limit is the standard capacity or the payload's
        // fill, whichever is larger. A small record thus cannot demand a huge page merely by
        // declaring it.
        return static_cast<uint32_t>(std::min<uint64_t>(stored, std::max<uint64_t>(floor, fill)));
    };
    capacity.grapheme_bytes = bounded(capacity.grapheme_bytes, standard.grapheme_bytes);
    capacity.string_bytes = bounded(capacity.string_bytes, standard.string_bytes);
    return capacity;
}

}  // namespace

Status PageRecordReader::open(SnapshotInput& input, const RecordHeader& header,
                              std::optional<uint16_t> screenCols) noexcept {
    // Frees what an earlier open may have left, so one reader can open several records in turn.
    freeBuffer();
    payload_.emplace(input, header);
    if (!header.is(RecordTag::page)) {
        return CoreError::unexpectedRecordTag;
    }
    PageRecordHeader::Bytes bytes{};
    if (Status read = payload_->readExact(bytes); !read) {
        return read;
    }
    header_ = PageRecordHeader::decode(bytes);
    // Cleared before the checks, so a header they reject does not leave the previous record's
    // capacity behind.
    capacity_ = {};
    if (header_.cols == 0 || header_.rows == 0) {
        return CoreError::invalidDimensions;
    }
    if (screenCols && header_.cols != *screenCols) {
        return CoreError::invalidPageDimensions;
    }
    // Counts that the payload cannot hold are refused before a page or buffer is allocated for
    // them.
    if (header.length < minimumPayload(header_)) {
        return CoreError::endOfStream;
    }
    capacity_ = boundedCapacity(header_, header.length);
    if (capacity_.pageSize() > maxPageSize) {
        return CoreError::pageTooLarge;
    }
    const uint64_t rest = payload_->remaining();
    // No copy is made when the window already holds the whole rest, or when the rest is above the
    // buffering limit; decodeInto then reads from payload_ directly.
    if (payload_->window().size() == rest || rest > maxBufferedPayload) {
        return Status::success();
    }
    buffer_ = static_cast<std::byte*>(allocator_.allocate(static_cast<size_t>(rest), 16));
    if (buffer_ == nullptr) {
        return CoreError::outOfMemory;
    }
    bufferSize_ = static_cast<size_t>(rest);
    return payload_->readExact({buffer_, bufferSize_});
}

Status PageRecordReader::decodeInto(Page& page) noexcept {
    if (!payload_) {
        return CoreError::invalidValue;
    }
    // The string, style and other areas are sized by the capacity, so a page made for another one
    // is refused before it is changed.
    if (page.capacity != capacity()) {
        return CoreError::invalidDestinationCapacity;
    }
    page.cols = header_.cols;
    page.rows = header_.rows;
    std::optional<PageDecodeTables> own;
    // Uses the shared tables if the reader was given some, else a set that lives for this call.
    PageDecodeTables& tables = tables_ != nullptr ? *tables_ : own.emplace(allocator_);
    Status decoded;
    if (buffer_ != nullptr) {
        RecordPayloadReader buffered = RecordPayloadReader::overBytes({buffer_, bufferSize_});
        decoded = decodePagePayload(buffered, tables, page, header_.styleRecords,
                                    header_.hyperlinkRecords, promptMarks_);
        // `buffered` is a separate reader, and payload_ has already handed over these bytes, so
        // what decoding left unread can only be noticed here.
        if (decoded && buffered.remaining() != 0) {
            decoded = CoreError::payloadNotExhausted;
        }
        freeBuffer();
    } else {
        decoded = decodePagePayload(*payload_, tables, page, header_.styleRecords,
                                    header_.hyperlinkRecords, promptMarks_);
    }
    if (!decoded) {
        return decoded;
    }
    return payload_->finish();
}

void PageRecordReader::freeBuffer() noexcept {
    if (buffer_ != nullptr) {
        // Size and alignment must be those of the allocation in open().
        allocator_.deallocate(buffer_, bufferSize_, 16);
    }
    buffer_ = nullptr;
    bufferSize_ = 0;
}

}  // namespace zaririrovi
