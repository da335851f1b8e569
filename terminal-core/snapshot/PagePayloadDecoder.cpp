// The decoding of a page record's payload after its header: styles, hyperlinks, rows with the
// spacer repair, graphemes.
#include <algorithm>
#include <array>

#include "page/PageRestoreCell.h"
#include "page/StoredStyle.h"
#include "snapshot/LittleEndian.h"
#include "snapshot/PageRecordFormat.h"
#include "snapshot/PageRecordReader.h"
#include "snapshot/SnapshotValues.h"
#include "snapshot/StoredIdRemap.h"
#include "snapshot/StoredRowCopy.h"

namespace zaririrovi {

namespace {

using Format = PageRecordFormat;

// A fixed-size item: straight from the payload's window when it holds it, else assembled.
template <size_t N>
Result<const std::byte*> item(RecordPayloadReader& in, std::array<std::byte, N>& staging) {
    // The pointer returned is into the window or into staging, so callers load the fields they
    // need before they read on; the next item read into the same staging overwrites it.
    if (const auto window = in.window(); window.size() >= N) {
        in.advance(N);
        return window.data();
    }
    if (Status read = in.readExact(staging); !read) {
        return read.error();
    }
    return static_cast<const std::byte*>(staging.data());
}

// The type sets how much is consumed: value<uint32_t> takes 4 bytes. The bytes are loaded into a T
// before the local staging goes out of scope.
template <typename T>
Result<T> value(RecordPayloadReader& in) {
    std::array<std::byte, sizeof(T)> staging{};
    Result<const std::byte*> at = item(in, staging);
    if (!at) return at.error();
    return le::load<T>(*at);
}

// Each 18-byte record is a u16 id and 16 bytes of style. The first record of an id counts; later
// ones with that id are consumed and ignored.
Status readStyles(RecordPayloadReader& in, Page& page, uint16_t count, StoredIdRemap& remap) {
    std::array<std::byte, Format::styleRecordSize> staging{};
    for (uint32_t i = 0; i < count; ++i) {
        Result<const std::byte*> at = item(in, staging);
        // A short payload stays endOfStream; other failures are reported as readFailed.
        if (!at) {
            return at.error() == CoreError::endOfStream ? CoreError::endOfStream
                                                        : CoreError::readFailed;
        }
        const auto id = le::load<uint16_t>(*at);
        if (id == 0 || remap.seen(id)) continue;
        StoredStyle::Bytes bytes;
        std::copy_n(*at + 2, bytes.size(), bytes.begin());
        // Stays 0 when the bytes do not decode, the style is the default one or the page cannot
        // take it. The id is mapped all the same, and decoding goes on without an error.
        uint16_t pageId = 0;
        if (Result<Style> style = StoredStyle::decode(bytes); style && !style->isDefault()) {
            // The reference that comes with the added style belongs to the remap table until
            // decodePagePayload releases it.
            if (Result<uint16_t> added = page.addStyle(*style)) pageId = *added;
        }
        remap.map(id, pageId);
    }
    return Status::success();
}

// A declared string length checked against the bytes left before anything is allocated.
Status checkLength(const RecordPayloadReader& in, uint32_t length) {
    return length > in.remaining() ? Status(CoreError::endOfStream) : Status::success();
}

// Reads a string of `length` bytes into the page's string storage. None when the storage is
// full (the bytes are skipped).
Result<std::optional<PageString>> readString(RecordPayloadReader& in, Page& page,
                                             uint32_t length) {
    if (Status fits = checkLength(in, length); !fits) return fits.error();
    Result<PageString> stored = page.readString(in, length);
    if (stored) return std::optional<PageString>(*stored);
    if (stored.error() != CoreError::stringsOutOfMemory) return stored.error();
    // Skips the full length, which relies on page.readString having consumed nothing when it
    // reports stringsOutOfMemory. The reader is then at the field after the string.
    if (Status skipped = in.skip(length); !skipped) return skipped.error();
    return std::optional<PageString>{};
}

// One hyperlink record after its id: the page id it interned (0 when dropped).
Result<uint16_t> readHyperlink(RecordPayloadReader& in, Page& page) {
    Result<uint8_t> kind = value<uint8_t>(in);
    if (!kind) return kind.error();
    // The kind decides the layout of what follows, so with an unknown one the next record could
    // not be found and decoding stops.
    if (*kind != SnapshotValues::implicitIdKind && *kind != SnapshotValues::explicitIdKind) {
        return CoreError::invalidKind;
    }
    StoredHyperlink link;
    std::optional<PageString> explicitId;
    // A link that cannot be kept is still read to its end, so that the next record starts in the
    // right place.
    bool dropped = false;
    if (*kind == SnapshotValues::implicitIdKind) {
        link.idKind = HyperlinkIdKind::implicit;
        Result<uint32_t> number = value<uint32_t>(in);
        if (!number) return number.error();
        link.implicitId = *number;
    } else {
        link.idKind = HyperlinkIdKind::explicit_;
        Result<uint32_t> length = value<uint32_t>(in);
        if (!length) return length.error();
        // An explicit id of length 0 drops the link, as does one that finds no room in the string
        // storage.
        if (*length == 0) {
            dropped = true;
        } else {
            Result<std::optional<PageString>> id = readString(in, page, *length);
            if (!id) return id.error();
            explicitId = *id;
            dropped = !explicitId;
        }
    }
    // Strings read so far occupy page storage but belong to no link until addHyperlink succeeds,
    // so the exits before that must free them here or the room is lost to the page.
    auto giveBack = [&](const std::optional<PageString>& s) {
        if (s) page.freeString(s->offset, s->length);
    };
    Result<uint32_t> uriLength = value<uint32_t>(in);
    if (!uriLength) {
        giveBack(explicitId);
        return uriLength.error();
    }
    // The id's string goes back first, so the two error returns below cannot leave it behind.
    if (dropped || *uriLength == 0) {
        giveBack(explicitId);
        if (Status fits = checkLength(in, *uriLength); !fits) return fits.error();
        if (Status skipped = in.skip(*uriLength); !skipped) return skipped.error();
        return uint16_t{0};
    }
    Result<std::optional<PageString>> uri = readString(in, page, *uriLength);
    // Two cases share this exit: a failed read is passed on as an error, while a URI without room
    // merely drops the link (page id 0).
    if (!uri || !*uri) {
        giveBack(explicitId);
        return uri ? Result<uint16_t>(uint16_t{0}) : Result<uint16_t>(uri.error());
    }
    link.uri = **uri;
    if (explicitId) link.explicitId = *explicitId;
    Result<uint16_t> id = page.addHyperlink(link);
    // A page that cannot take the link loses the link, not the whole decode. After success the
    // strings are no longer freed here.
    if (!id) {
        giveBack(explicitId);
        giveBack(*uri);
        return uint16_t{0};
    }
    return *id;
}

Status readHyperlinks(RecordPayloadReader& in, Page& page, uint16_t count,
                      StoredIdRemap& remap) {
    for (uint32_t i = 0; i < count; ++i) {
        Result<uint16_t> id = value<uint16_t>(in);
        if (!id) return id.error();
        Result<uint16_t> pageId = readHyperlink(in, page);
        if (!pageId) return pageId.error();
        // The link is already interned when its id turns out to be 0 or a repeat. No table entry
        // will hold that reference, so it is released at once; for two records with id 5, the
        // first stays mapped and the second is released.
        if (*id != 0 && !remap.seen(*id)) {
            remap.map(*id, *pageId);
        } else if (*pageId != 0) {
            page.releaseHyperlink(*pageId);
        }
    }
    return Status::success();
}

// Widens stored cells of `width` bytes from `bytes` into cells [x, x + count).
void placeCells(Page& page, Row& row, Cell* cells, uint16_t x, size_t count,
                const std::byte* bytes, CellEncoding encoding, const StoredIdRemaps& remaps) {
    Cell* out = cells + x;
    switch (encoding) {
        case CellEncoding::byte:
            for (size_t i = 0; i < count; ++i) {
                // Writes the whole cell word, so all bits but the code point become 0. Byte 0x41
                // gives 0x104, code point 65 in bits 2-9.
                out[i].raw = static_cast<uint64_t>(static_cast<uint8_t>(bytes[i])) << 2;
            }
            break;
        case CellEncoding::u16:
            for (size_t i = 0; i < count; ++i) {
                uint64_t v = le::load<uint16_t>(bytes + 2 * i);
                // Replaces the surrogates 0xD800 to 0xDFFF, which are not characters: 0xD83D &
                // 0xF800 is 0xD800. Other 16-bit values are kept as they are.
                v = (v & 0xF800) == 0xD800 ? Cell::replacementCharacter : v;
                out[i].raw = v << 2;
            }
            break;
        case CellEncoding::u32:
        case CellEncoding::u64: {
            const size_t width = PageRecordFormat::bytesPerCell(encoding);
            // Stored words may be unaligned, so they are loaded into this array in batches: 600
            // cells go as 256, 256 and 88.
            std::array<uint64_t, 256> words;
            for (size_t done = 0; done < count;) {
                const size_t n = std::min(words.size(), count - done);
                uint64_t links = 0;
                for (size_t i = 0; i < n; ++i) {
                    const std::byte* at = bytes + width * (done + i);
                    words[i] = width == 4 ? le::load<uint32_t>(at) : le::load<uint64_t>(at);
                    // Gathers bits 48-63, the hyperlink ids. One linked cell sends its whole batch
                    // through the per-cell restore; 4-byte cells leave these bits 0 and so take
                    // the batch call.
                    links |= words[i] >> 48;
                }
                const auto from = static_cast<uint16_t>(x + done);
                if (links == 0) {
                    restoreCellsWithoutLinks(page, row, cells, from, words.data(), n, remaps);
                } else {
                    for (size_t i = 0; i < n; ++i) {
                        restoreCell(page, row, cells, static_cast<uint16_t>(from + i), words[i],
                                    remaps);
                    }
                }
                done += n;
            }
            break;
        }
    }
}

void clearWide(Cell& cell) { cell.set_width_kind(WidthKind::narrow); }

// Makes a row's stored cells keep the wide-cell rules: misplaced wide and spacer cells lose
// their width kind.
void repairSpacers(Cell* cells, uint16_t count, uint16_t cols, bool wrapped) {
    // The last column of the row, not the last stored cell. The caller makes sure that count is at
    // least 1 and at most cols.
    const uint16_t last = static_cast<uint16_t>(cols - 1);
    // Column 0 has no left neighbour, so the loop below, which judges the right cell of each pair,
    // cannot cover it. A wide cell needs a second column, a tail needs a wide cell before it, and
    // a head belongs in the last column of a wrapped row, which is column 0 only in a one-column
    // row.
    switch (cells[0].width_kind()) {
        case WidthKind::wide:
            if (cols == 1) clearWide(cells[0]);
            break;
        case WidthKind::spacerTail:
            clearWide(cells[0]);
            break;
        case WidthKind::spacerHead:
            if (!(cols == 1 && wrapped)) clearWide(cells[0]);
            break;
        case WidthKind::narrow:
            break;
    }
    // Goes left to right, so the left cell of a pair has been checked against its own left
    // neighbour before it is used to judge the right one. Wide, wide, tail becomes narrow, wide,
    // tail: the first wide has no tail, the second keeps its own.
    for (uint16_t i = 0; i + 1 < count; ++i) {
        Cell& left = cells[i];
        Cell& right = cells[i + 1];
        if (left.width_kind() == WidthKind::wide && right.width_kind() != WidthKind::spacerTail) {
            clearWide(left);
        }
        const WidthKind kind = right.width_kind();
        // With 80 columns, a wide cell in column 79 has no room for its tail, and a head may stand
        // in column 79 alone, and there only if the row wraps.
        if ((kind == WidthKind::wide && i + 1 == last) ||
            (kind == WidthKind::spacerTail && left.width_kind() != WidthKind::wide) ||
            (kind == WidthKind::spacerHead && (i + 1 != last || !wrapped))) {
            clearWide(right);
        }
    }
    // The last stored cell was never a left cell in the loop. If 5 of 80 cells are stored and cell
    // 4 is wide, column 5 holds no stored tail for it, so its width kind goes.
    if (count < cols && cells[count - 1].width_kind() == WidthKind::wide) {
        clearWide(cells[count - 1]);
    }
}

// What the row records of one payload share: the id remaps and whether a row or cell carries a prompt mark.
struct RowDecoding {
    StoredIdRemaps remaps;
    StyleRemapView styles;
    bool promptMarks = false;
};

// The content of cells placed one at a time (semantic content 3 is already gone then).
StoredRowContent placedContent(const Cell* cells, uint16_t count) {
    uint64_t any = 0;
    for (uint16_t i = 0; i < count; ++i) any |= cells[i].raw;
    return StoredRowContent::of(any);
}

// The cells of a row in encoding u32 or u64 whose stored bytes are all in the window, placed in
// one pass; not placed (and nothing consumed) when some cell needs the per-cell restore.
StoredRowContent copyRowInBulk(RecordPayloadReader& in, Page& page, Row& row, Cell* cells,
                               uint16_t count, size_t width, const RowDecoding& rows) {
    const auto window = in.window();
    // Dividing the window size gives the number of whole cells it holds. One- and two-byte cells
    // are left to placeCells.
    if (width < 4 || window.size() / width < count) return {};
    const StoredRowContent content =
        copyStoredRow(page, row, cells, window.data(), count, width, rows.styles);
    // Consumes the bytes only once the row is placed; otherwise readRow starts again on the same
    // bytes and overwrites the cells.
    if (content.placed()) in.advance(count * width);
    return content;
}

Status readRow(RecordPayloadReader& in, Page& page, uint16_t y, RowDecoding& rows) {
    std::array<std::byte, Format::rowHeaderSize> staging{};
    Result<const std::byte*> at = item(in, staging);
    if (!at) return at.error();
    // Flags 0x35, for example, mean wrap set, continuation clear, prompt value 1 and encoding 3
    // (u64).
    const auto flags = static_cast<uint8_t>((*at)[0]);
    const auto count = le::load<uint16_t>(*at + 1);
    // An empty record leaves the row as the page has it. Columns past the stored count are not
    // written either, so the page must come with empty cells.
    if (flags == 0 && count == 0) return Status::success();
    Row& row = page.row(y);
    row.set_soft_wrapped((flags & Format::wrapFlag) != 0);
    row.set_continues_previous((flags & Format::wrapContinuationFlag) != 0);
    const auto prompt = static_cast<uint8_t>((flags >> Format::promptShift) & 0x3);
    // The two bits can hold 3, which is not cast to a PromptKind but read as none.
    row.set_prompt_kind(prompt == 3 ? PromptKind::none : static_cast<PromptKind>(prompt));
    rows.promptMarks |= row.prompt_kind() != PromptKind::none;
    // Must come before any cell is written: a larger count would run past the end of the row.
    if (count > page.cols) return CoreError::invalidRowCellCount;

    const CellEncoding encoding = Format::encodingOf(flags);
    const size_t width = Format::bytesPerCell(encoding);
    Cell* cells = page.cells(row);
    if (count == 0) return Status::success();
    StoredRowContent content = copyRowInBulk(in, page, row, cells, count, width, rows);
    if (!content.placed()) {
        // Places as many whole cells as the window holds, then assembles one across its end. With
        // 20 bytes in the window and 8-byte cells, two are placed from it, and the third is read
        // through `one` from the 4 bytes left and the 4 that follow.
        for (uint16_t x = 0; x < count;) {
            const auto window = in.window();
            const size_t whole = std::min<size_t>(window.size() / width, count - x);
            if (whole != 0) {
                placeCells(page, row, cells, x, whole, window.data(), encoding, rows.remaps);
                in.advance(whole * width);
                x = static_cast<uint16_t>(x + whole);
                continue;
            }
            // A cell that straddles the end of the stream buffer.
            std::array<std::byte, 8> one{};
            if (Status read = in.readExact(std::span(one).first(width)); !read) return read;
            placeCells(page, row, cells, x, 1, one.data(), encoding, rows.remaps);
            x += 1;
        }
        // Only u64 cells carry width kinds and semantic content.
        if (encoding == CellEncoding::u64) content = placedContent(cells, count);
    }
    rows.promptMarks |= content.promptCells();
    // Runs after the whole row is in place, because the rules compare neighbouring cells, and it
    // needs the wrap flag set above to judge a spacer head.
    if (content.widthKinds()) repairSpacers(cells, count, page.cols, row.soft_wrapped());
    return Status::success();
}

bool rowHasGraphemes(const Cell* cells, uint16_t cols) {
    return std::any_of(cells, cells + cols, [](const Cell& c) {
        return c.content_tag() == ContentTag::textWithGrapheme;
    });
}

// One grapheme record after its header: its code points appended to the cell, or consumed.
Status readGrapheme(RecordPayloadReader& in, Page& page, uint16_t y, uint16_t x, uint16_t n) {
    // Positions come from the payload, so they are checked before page.cell is asked for them.
    const bool inside = y < page.rows && x < page.cols;
    Cell* cell = inside ? &page.cell(x, y) : nullptr;
    // A cell that already has a grapheme no longer has the plain text tag, so a second record for
    // it is skipped, 4 bytes per code point.
    if (cell == nullptr || cell->content_tag() != ContentTag::text || cell->codepoint() == 0) {
        return in.skip(uint64_t{4} * n);
    }
    Row& row = page.row(y);
    for (uint32_t i = 0; i < n; ++i) {
        Result<uint32_t> codepoint = value<uint32_t>(in);
        if (!codepoint) return codepoint.error();
        // Zero and invalid code points are consumed but not appended; the rest of the record still
        // counts.
        if (*codepoint == 0 || !Cell::isValidCodepoint(*codepoint)) continue;
        if (Status appended = page.appendGrapheme(row, *cell, *codepoint); !appended) {
            // Code point i is already consumed: with n = 5 and a failure at i = 2, two remain and
            // 8 bytes are skipped.
            if (Status skipped = in.skip(uint64_t{4} * (n - i - 1)); !skipped) return skipped;
            // Drops the code points appended so far instead of keeping part of the cluster. If the
            // first append failed, the tag is still text and there is nothing to clear. The row
            // flag is worked out again, as other cells may still have graphemes.
            if (cell->content_tag() == ContentTag::textWithGrapheme) {
                page.clearGrapheme(*cell);
                row.set_has_graphemes(rowHasGraphemes(page.cells(row), page.cols));
            }
            break;
        }
    }
    return Status::success();
}

Status readGraphemes(RecordPayloadReader& in, Page& page) {
    Result<uint32_t> count = value<uint32_t>(in);
    if (!count) return count.error();
    std::array<std::byte, Format::graphemeRecordHeaderSize> staging{};
    // The count is taken from the payload unchecked, but nothing is allocated from it; one that is
    // too large ends with the error of a failed read.
    for (uint32_t i = 0; i < *count; ++i) {
        Result<const std::byte*> at = item(in, staging);
        if (!at) return at.error();
        const auto y = le::load<uint16_t>(*at);
        const auto x = le::load<uint16_t>(*at + 2);
        const auto n = le::load<uint16_t>(*at + 4);
        if (Status read = readGrapheme(in, page, y, x, n); !read) return read;
    }
    return Status::success();
}

// The order follows the payload and the dependencies: cells refer to style and hyperlink ids, so
// both tables are filled before the rows, and graphemes attach to cells already placed. A remap
// table is allocated only when there are records for it.
Status decodeWithRemaps(RecordPayloadReader& in, Page& page, uint16_t styleRecords,
                        uint16_t hyperlinkRecords, StoredIdRemap& styles,
                        StoredIdRemap& hyperlinks, bool& promptMarks) {
    if (styleRecords != 0 && !styles.allocate()) return CoreError::outOfMemory;
    if (hyperlinkRecords != 0 && !hyperlinks.allocate()) return CoreError::outOfMemory;
    if (Status s = readStyles(in, page, styleRecords, styles); !s) return s;
    if (Status s = readHyperlinks(in, page, hyperlinkRecords, hyperlinks); !s) return s;
    RowDecoding rows{{styles.table(), hyperlinks.table()}, {styles.table(), styles.identityBelow()}};
    for (uint16_t y = 0; y < page.rows; ++y) {
        if (Status s = readRow(in, page, y, rows); !s) return s;
    }
    // Set once all rows are read, so a failure before this point leaves the caller's false in
    // place.
    promptMarks = rows.promptMarks;
    return readGraphemes(in, page);
}

}  // namespace

Status decodePagePayload(RecordPayloadReader& payload, PageDecodeTables& tables, Page& page,
                         uint16_t styleRecords, uint16_t hyperlinkRecords,
                         bool& promptMarks) noexcept {
    promptMarks = false;
    // The result is kept rather than returned here, so the references and tables below are cleaned
    // up after a failure too.
    const Status decoded = decodeWithRemaps(payload, page, styleRecords, hyperlinkRecords,
                                            tables.styles, tables.hyperlinks, promptMarks);
    // The tables' own references go, whatever happened: cells hold theirs.
    tables.styles.forEachMapped([&](uint16_t id) { page.releaseStyle(id); });
    tables.hyperlinks.forEachMapped([&](uint16_t id) { page.releaseHyperlink(id); });
    // Resetting must follow the release, which walks the mappings. It also leaves shared tables
    // empty for the next page.
    tables.styles.reset();
    tables.hyperlinks.reset();
    return decoded;
}

}  // namespace zaririrovi
