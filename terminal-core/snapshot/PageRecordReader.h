#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "page/Page.h"
#include "snapshot/PageRecordHeader.h"
#include "snapshot/RecordHeader.h"
#include "snapshot/RecordPayloadReader.h"
#include "snapshot/StoredIdRemap.h"

namespace zaririrovi {

class SnapshotInput;

// The id remap tables of page decoding. A caller that decodes many pages keeps one set from
// page to page: allocated on first use, cleared after each page.
struct PageDecodeTables {
    explicit PageDecodeTables(Allocator& allocator) noexcept
        : styles(allocator), hyperlinks(allocator) {}

    StoredIdRemap styles;
    StoredIdRemap hyperlinks;
};

// Reads one page record into a fresh page. The calling order: read the record header, open,
// make an empty page with exactly capacity() (its memory comes from the page store), then
// decodeInto. On any error the caller discards the page.
//
// Reading is strict about structure and lenient about values: a wrong tag, size, count or a
// truncated payload fails; what a page can absorb (rejected or unknown styles and hyperlinks,
// full sets or storage, invalid code points, misplaced spacer cells, grapheme records for
// unsuitable cells) is repaired or dropped, so that the page always keeps its invariants.
//
// Everything sized from the header is checked before memory is taken: the columns against the
// screen's, the payload length against the fewest bytes the header's counts need, the page
// size in 64-bit arithmetic against maxPageSize, and every declared string length against the
// bytes left in the record. The grapheme and string capacities are room, not content: a
// record claims any amount, so the page is made with no more of each than its payload could
// fill (a multiple of the payload's length, never below the standard page's). A
// payload that is not wholly in the input's buffer is read into a temporary buffer by open
// (up to maxBufferedPayload bytes), so the page is made only once its record has arrived.
class PageRecordReader final {
public:
    // Pages of this size (rounded up to 4096 bytes) or more cannot be addressed.
    static constexpr uint64_t pageSizeLimit = uint64_t{1} << 32;
    // The largest page a snapshot may ask for: far above any page the page list makes (a
    // standard page's cells, one row of the widest screen, graphemes grown for the densest
    // clusters), far below what a damaged record could otherwise take.
    static constexpr uint64_t maxPageSize = uint64_t{64} << 20;
    // Grapheme and string bytes a page gets per byte of its record's payload (each stored
    // byte needs fewer; a page grown by doubling has at most twice what it held).
    static constexpr uint64_t capacityBytesPerPayloadByte = 8;
    // Streamed payloads up to this size are read whole before decoding; larger ones are decoded
    // straight from the stream.
    static constexpr uint64_t maxBufferedPayload = 0x800000;

    // tables: kept by a caller that decodes many pages; null: the reader takes its own.
    explicit PageRecordReader(Allocator& allocator, PageDecodeTables* tables = nullptr) noexcept
        : allocator_(allocator), tables_(tables) {}
    ~PageRecordReader() { freeBuffer(); }
    PageRecordReader(const PageRecordReader&) = delete;
    PageRecordReader& operator=(const PageRecordReader&) = delete;

    // UnexpectedRecordTag unless the record is a page; the reader's error when the header is
    // short; InvalidDimensions for 0 cols or rows; InvalidPageDimensions when screenCols is
    // given and the page has other columns; EndOfStream when the payload is shorter than the
    // header's counts need; PageTooLarge; OutOfMemory for the temporary buffer.
    Status open(SnapshotInput& input, const RecordHeader& header,
                std::optional<uint16_t> screenCols = std::nullopt) noexcept;

    const PageRecordHeader& header() const noexcept { return header_; }
    // The stored capacity with its grapheme and string room bounded by the payload.
    PageCapacity capacity() const noexcept { return capacity_; }

    // Decodes the payload into page (empty, of capacity()) and finishes the record.
    // InvalidDestinationCapacity, InvalidKind, InvalidRowCellCount, OutOfMemory (remap tables),
    // the payload's read errors and the record finish errors (InvalidChecksum,
    // PayloadNotExhausted).
    Status decodeInto(Page& page) noexcept;
    // After a successful decodeInto: some row carries a prompt mark or some cell has semantic
    // content 2.
    bool promptMarks() const noexcept { return promptMarks_; }

private:
    void freeBuffer() noexcept;

    Allocator& allocator_;
    PageDecodeTables* tables_;
    std::optional<RecordPayloadReader> payload_;
    PageRecordHeader header_;
    PageCapacity capacity_;
    std::byte* buffer_ = nullptr;
    size_t bufferSize_ = 0;
    bool promptMarks_ = false;
};

// The decoding proper, from a payload positioned after the 20-byte header; tables are left
// cleared. promptMarks tells whether some row carries a prompt mark or some cell has semantic
// content 2.
Status decodePagePayload(RecordPayloadReader& payload, PageDecodeTables& tables, Page& page,
                         uint16_t styleRecords, uint16_t hyperlinkRecords,
                         bool& promptMarks) noexcept;

}  // namespace zaririrovi
