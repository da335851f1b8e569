/*
 * Serializes one page into the record writer's payload buffer and has the writer finish the
 * record. The steps run as header, styles, hyperlinks, rows, graphemes, and all append to the same
 * PayloadBuffer, so the order of the calls is the order of the bytes. Each helper returns at the
 * first failing Status, and write then abandons the record. Within a row, trailing empty cells are
 * cut off and the cell encoding is chosen from the OR of the remaining cells' bits.
 */
#include "snapshot/PageRecordWriter.h"

#include "snapshot/PageRecordFormat.h"
#include "snapshot/PageRecordHeader.h"
#include "snapshot/SnapshotValues.h"

namespace zaririrovi {

namespace {

using Format = PageRecordFormat;

// Stored cells: the row's cells up to its last non-empty one.
size_t storedCount(const Cell* cells, size_t n) {
    // Cuts four cells at a time while all four are zero, then one at a time. With 10 cells of
    // which only 0 to 2 are set, n goes from 10 to 6 here, stops because cell 2 is set, and the
    // second loop takes it to 3. A cell with any raw bit set is kept, even if it would show
    // nothing.
    while (n > 3 && (cells[n - 1].raw | cells[n - 2].raw | cells[n - 3].raw | cells[n - 4].raw) == 0) {
        n -= 4;
    }
    while (n > 0 && cells[n - 1].raw == 0) {
        n -= 1;
    }
    return n;
}

// A bit is set in the result when at least one of the cells has it, so the caller can rule out a
// feature for the whole row with one test. The four accumulators are independent of each other and
// merged at the end; the second loop takes the up to three cells left over.
uint64_t orOf(const Cell* cells, size_t n) {
    uint64_t a = 0, b = 0, c = 0, d = 0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        a |= cells[i].raw;
        b |= cells[i + 1].raw;
        c |= cells[i + 2].raw;
        d |= cells[i + 3].raw;
    }
    for (; i < n; ++i) {
        a |= cells[i].raw;
    }
    return a | b | c | d;
}

// The wide-cell rules over the stored cells of a row.
bool wideCellsValid(const Cell* cells, size_t n, uint16_t cols, bool wrapped) {
    auto kind = [&](size_t k) { return cells[k].width_kind(); };
    for (size_t k = 0; k < n; ++k) {
        switch (kind(k)) {
            case WidthKind::narrow:
                break;
            case WidthKind::wide:
                // The bound is cols, not n: when a wide cell is the last stored one, kind(k + 1)
                // reads the trimmed cell behind it, which is still inside the row.
                if (k + 1 >= cols || kind(k + 1) != WidthKind::spacerTail) return false;
                break;
            case WidthKind::spacerTail:
                if (k == 0 || kind(k - 1) != WidthKind::wide) return false;
                break;
            case WidthKind::spacerHead:
                // A spacer head is accepted only in the last column of a soft-wrapped row, so at
                // index 79 of an 80-column page.
                if (!wrapped || k + 1 != cols) return false;
                break;
        }
    }
    return true;
}

Status writeHeader(PayloadBuffer& out, const Page& page) {
    PageRecordHeader header;
    header.cols = page.cols;
    header.rows = page.rows;
    // Both counts must equal the number of entries writeStyles and writeHyperlinks emit, because
    // nothing in the payload marks the end of either list.
    header.styleRecords = static_cast<uint16_t>(page.styles.liveCount);
    header.hyperlinkRecords = static_cast<uint16_t>(page.hyperlinkSet.liveCount);
    header.styleCapacity = page.capacity.styles;
    header.hyperlinkBytes = PageRecordHeader::storedHyperlinkBytes(page.capacity);
    header.graphemeBytes = page.capacity.grapheme_bytes;
    header.stringBytes = page.capacity.string_bytes;
    return out.append(header.encode());
}

Status writeStyles(PayloadBuffer& out, const Page& page) {
    // Id 0 is never written, and ids without references are left out. Each entry carries its own
    // id, so gaps survive: with 1 and 3 live, the entries say 1 and 3 and cells can keep their
    // ids.
    for (uint16_t id = 1; id < page.styles.nextId; ++id) {
        if (page.styles.refCount(page.memory, id) == 0) continue;
        if (Status s = out.put(id); !s) return s;
        if (Status s = SnapshotValues::writeStyle(out, page.style(id)); !s) return s;
    }
    return Status::success();
}

Status writeHyperlinks(PayloadBuffer& out, const Page& page) {
    for (uint16_t id = 1; id < page.hyperlinkSet.nextId; ++id) {
        if (page.hyperlinkSet.refCount(page.memory, id) == 0) continue;
        const StoredHyperlink& link = page.hyperlink(id);
        HyperlinkSpec spec;
        spec.uri = page.uri(link);
        spec.idKind = link.idKind;
        spec.implicitId = link.implicitId;
        // The explicit id is looked up only for links of that kind; for the others spec.explicitId
        // keeps its default.
        if (link.idKind == HyperlinkIdKind::explicit_) spec.explicitId = page.explicitId(link);
        if (Status s = out.put(id); !s) return s;
        if (Status s = SnapshotValues::writeHyperlink(out, spec); !s) return s;
    }
    return Status::success();
}

// The stored word of a cell in encoding u64: its hyperlink id from the page's map.
uint64_t storedWord(const Page& page, const Cell& cell) {
    // The flag and the reserved bits are cleared first, and the flag comes back only together with
    // a nonzero id from the map. A cell flagged as a link but without a map entry is therefore
    // stored as a cell without a link.
    uint64_t word = cell.raw & ~(Cell::hasHyperlinkMask | Cell::reservedMask);
    if (cell.has_hyperlink()) {
        const std::optional<uint16_t> id = page.hyperlinkOf(cell);
        if (id && *id != 0) {
            word |= Cell::hasHyperlinkMask |
                    (static_cast<uint64_t>(*id) << Format::storedHyperlinkShift);
        }
    }
    return word;
}

Status writeRow(PayloadBuffer& out, const Page& page, uint16_t y) {
    const Row row = page.row(y);
    const Cell* cells = page.cells(row);
    const size_t n = storedCount(cells, page.cols);
    // An empty row still gets a record with count 0, since rows are identified by position alone.
    if (n == 0) {
        if (Status room = out.reserve(Format::rowHeaderSize); !room) return room;
        std::byte* p = out.tail();
        *p = std::byte{Format::rowFlags(row, CellEncoding::byte)};
        le::store<uint16_t>(p + 1, 0);
        out.commit(Format::rowHeaderSize);
        return Status::success();
    }
    // This one OR serves three decisions: whether the wide-cell check is needed, which encoding
    // fits, and whether the u64 form can be copied as a block.
    const uint64_t any = orOf(cells, n);
    if ((any & Cell::widthKindMask) != 0 &&
        !wideCellsValid(cells, n, page.cols, row.soft_wrapped())) {
        return CoreError::invalidWideCell;
    }
    const CellEncoding encoding = Format::encodingFor(any);
    // One reserve covers the row header and all cells, so p stays valid until commit. A u16 row of
    // 10 cells writes 1 flag byte, 2 count bytes and 20 cell bytes.
    const size_t bytes = Format::rowHeaderSize + n * Format::bytesPerCell(encoding);
    if (Status room = out.reserve(bytes); !room) return room;
    std::byte* p = out.tail();
    *p = std::byte{Format::rowFlags(row, encoding)};
    p = le::store(p + 1, static_cast<uint16_t>(n));
    switch (encoding) {
        case CellEncoding::byte:
            // The byte and u16 forms drop the two lowest bits: raw 0x104 is stored as 0x41. This
            // keeps the cell intact only if those bits are zero and nothing lies above the kept
            // ones, which the choice of encoding has to guarantee.
            for (size_t i = 0; i < n; ++i) p[i] = static_cast<std::byte>(cells[i].raw >> 2);
            break;
        case CellEncoding::u16:
            for (size_t i = 0; i < n; ++i) le::store(p + 2 * i, static_cast<uint16_t>(cells[i].raw >> 2));
            break;
        case CellEncoding::u32:
            for (size_t i = 0; i < n; ++i) le::store(p + 4 * i, static_cast<uint32_t>(cells[i].raw));
            break;
        case CellEncoding::u64:
            // Without link or reserved bits storedWord would return every word unchanged, so the
            // row is copied whole. This relies on a Cell being just its raw word and on a
            // little-endian host.
            if ((any & (Cell::hasHyperlinkMask | Cell::reservedMask)) == 0) {
                std::memcpy(p, cells, n * sizeof(Cell));
            } else {
                for (size_t i = 0; i < n; ++i) le::store(p + 8 * i, storedWord(page, cells[i]));
            }
            break;
    }
    out.commit(bytes);
    return Status::success();
}

Status writeGraphemes(PayloadBuffer& out, const Page& page) {
    // The count comes from the map while the records come from scanning cells, so the two must
    // agree: each map entry needs a textWithGrapheme cell in a row whose has_graphemes flag is
    // set.
    const uint32_t count = page.graphemeMap.liveCount(page.memory);
    if (Status s = out.put(count); !s) return s;
    if (count == 0) return Status::success();
    for (uint16_t y = 0; y < page.rows; ++y) {
        const Row row = page.row(y);
        if (!row.has_graphemes()) continue;
        const Cell* cells = page.cells(row);
        for (uint16_t x = 0; x < page.cols; ++x) {
            if (cells[x].content_tag() != ContentTag::textWithGrapheme) continue;
            const std::span<const uint32_t> codepoints = page.grapheme(cells[x]);
            // The length goes into a 16-bit field and would wrap if it were larger.
            if (codepoints.size() > Format::maxGraphemeCodepoints) return CoreError::tooManyGraphemes;
            const size_t bytes = Format::graphemeRecordHeaderSize + 4 * codepoints.size();
            if (Status room = out.reserve(bytes); !room) return room;
            std::byte* p = out.tail();
            p = le::store(le::store(le::store(p, y), x), static_cast<uint16_t>(codepoints.size()));
            // The mask keeps 21 bits, enough for the highest code point, 0x10FFFF.
            for (uint32_t codepoint : codepoints) p = le::store(p, codepoint & 0x1FFFFFu);
            out.commit(bytes);
        }
    }
    return Status::success();
}

Status writePayload(PayloadBuffer& out, const Page& page) {
    if (Status s = writeHeader(out, page); !s) return s;
    if (Status s = writeStyles(out, page); !s) return s;
    if (Status s = writeHyperlinks(out, page); !s) return s;
    for (uint16_t y = 0; y < page.rows; ++y) {
        if (Status s = writeRow(out, page, y); !s) return s;
    }
    return writeGraphemes(out, page);
}

}  // namespace

Status PageRecordWriter::write(RecordWriter& writer, const Page& page) noexcept {
    writer.open(RecordTag::page);
    // finishRecord is reached only with a complete payload; its own errors go straight to the
    // caller without an abandon here.
    if (Status written = writePayload(writer.payload(), page); !written) {
        writer.abandon();
        return written;
    }
    return writer.finishRecord();
}

}  // namespace zaririrovi
