#include "snapshot/PageRecordReader.h"

#include "snapshot/PageRecordFormat.h"
#include "snapshot/SnapshotInput.h"

namespace zaririrovi {

namespace {

using Format = PageRecordFormat;

// The fewest payload bytes a header's counts need: the header, the style records, the
// shortest hyperlink records, an empty record per row and the grapheme count.
uint64_t minimumPayload(const PageRecordHeader& h) {
    return PageRecordHeader::size + Format::styleRecordSize * h.styleRecords +
           Format::minimumHyperlinkRecordSize * h.hyperlinkRecords +
           Format::rowHeaderSize * static_cast<uint64_t>(h.rows) + 4;
}

}  // namespace

Status PageRecordReader::open(SnapshotInput& input, const RecordHeader& header) noexcept {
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
    if (header_.cols == 0 || header_.rows == 0) {
        return CoreError::invalidDimensions;
    }
    if (capacity().pageSize() >= pageSizeLimit) {
        return CoreError::pageTooLarge;
    }
    if (header.length < minimumPayload(header_)) {
        return CoreError::endOfStream;
    }
    const uint64_t rest = payload_->remaining();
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
    if (page.capacity != capacity()) {
        return CoreError::invalidDestinationCapacity;
    }
    page.cols = header_.cols;
    page.rows = header_.rows;
    std::optional<PageDecodeTables> own;
    PageDecodeTables& tables = tables_ != nullptr ? *tables_ : own.emplace(allocator_);
    Status decoded;
    if (buffer_ != nullptr) {
        RecordPayloadReader buffered = RecordPayloadReader::overBytes({buffer_, bufferSize_});
        decoded = decodePagePayload(buffered, tables, page, header_.styleRecords,
                                    header_.hyperlinkRecords, promptMarks_);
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
        allocator_.deallocate(buffer_, bufferSize_, 16);
    }
    buffer_ = nullptr;
    bufferSize_ = 0;
}

}  // namespace zaririrovi
