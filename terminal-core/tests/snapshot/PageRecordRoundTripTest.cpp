/*
 * Writes pages to framed page records, decodes them again and checks that nothing was lost on the
 * way. The round trip tests fill a page, pass it through pageRecord and decodePage, and let
 * expectSameContent resolve both pages' ids into plain values before comparing. storedRows walks
 * the raw bytes by itself, so the tests can also pin the encoding and count chosen for row 0. The
 * writer tests cover hyperlink capacity arithmetic and pages that must be refused without leaving
 * output.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "snapshot/PageRecordFormat.h"
#include "support/SamplePage.h"
#include "support/SnapshotTestSupport.h"

namespace zaririrovi {
namespace {

using namespace testing;

// The row records of a framed page record: each row's flags byte and stored count.
struct StoredRow {
    uint8_t flags;
    uint16_t count;
};

// Rows come after sections of varying length, so the walk has to pass the style and hyperlink
// records first. Nothing is checked against the record's end: pass only a record that pageRecord
// has just written.
std::vector<StoredRow> storedRows(const Bytes& record) {
    const std::byte* p = record.data() + RecordHeader::size;
    const PageRecordHeader header = PageRecordHeader::decode(
        *reinterpret_cast<const PageRecordHeader::Bytes*>(p));
    p += PageRecordHeader::size + PageRecordFormat::styleRecordSize * header.styleRecords;
    auto u32 = [&](const std::byte* at) { return le::load<uint32_t>(at); };
    for (uint16_t i = 0; i < header.hyperlinkRecords; ++i) {
        // The kind byte follows two others. Kind 1 carries a fixed 4-byte id, other kinds a length
        // and that many bytes; the URI has its own length. A 5-byte explicit id with a 13-byte URI
        // takes 3 + 9 + 17 = 29 bytes.
        const auto kind = static_cast<uint8_t>(p[2]);
        p += 3;
        p += kind == 1 ? 4 : 4 + u32(p);
        p += 4 + u32(p);
    }
    std::vector<StoredRow> rows;
    for (uint16_t y = 0; y < header.rows; ++y) {
        StoredRow row{static_cast<uint8_t>(p[0]), le::load<uint16_t>(p + 1)};
        rows.push_back(row);
        // The cell size depends on the row's own flags, so each row must be read before the next
        // can be found. A count of 0 leaves just the 3 bytes.
        p += 3 + row.count * PageRecordFormat::bytesPerCell(PageRecordFormat::encodingOf(row.flags));
    }
    return rows;
}

// Two pages may number the same style or link differently, so ids are replaced by what they refer
// to and the defaulted comparison works across pages.
struct CellView {
    uint64_t ownBits;  // the cell word without its page-relative style id
    Style style;
    std::vector<uint32_t> grapheme;
    std::string uri, explicitId;
    uint32_t implicitId = 0;
    bool implicit = false;
    bool operator==(const CellView&) const = default;
};

CellView viewOf(const Page& page, const Cell& cell) {
    CellView view{cell.raw & ~Cell::styleIdMask, Style{}, {}, {}, {}, 0, false};
    if (cell.hasStyling()) view.style = page.style(cell.style_id());
    const auto g = page.grapheme(cell);
    view.grapheme.assign(g.begin(), g.end());
    if (auto id = page.hyperlinkOf(cell)) {
        const StoredHyperlink& link = page.hyperlink(*id);
        view.uri = page.uri(link);
        view.explicitId = page.explicitId(link);
        view.implicit = link.idKind == HyperlinkIdKind::implicit;
        view.implicitId = link.implicitId;
    }
    return view;
}

// Bits outside this mask may differ without failing; the graphemes flag is checked separately in
// expectSameContent.
constexpr uint64_t rowFlagsCompared = Row::softWrappedBit | Row::continuesPreviousBit |
                                      Row::promptKindMask | Row::hasKittyPlaceholderBit;

// Cell for cell with what each refers to, the rows' flags, and every reference count.
void expectSameContent(const Page& decoded, const Page& original) {
    ASSERT_EQ(decoded.cols, original.cols);
    ASSERT_EQ(decoded.rows, original.rows);
    ASSERT_EQ(decoded.verifyIntegrity(), Status::success());
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> styleIds, linkIds;
    for (uint16_t y = 0; y < original.rows; ++y) {
        const Row& a = decoded.row(y);
        const Row& e = original.row(y);
        ASSERT_EQ(a.raw & rowFlagsCompared, e.raw & rowFlagsCompared) << "row " << y;
        for (uint16_t x = 0; x < original.cols; ++x) {
            const Cell& ac = decoded.cell(x, y);
            const Cell& ec = original.cell(x, y);
            ASSERT_EQ(viewOf(decoded, ac), viewOf(original, ec)) << "cell " << x << "," << y;
            if (ec.hasStyling()) {
                // Each id is looked up in its own page, since the two need not be equal. A decoder
                // that restored the cells but miscounted their users would pass viewOf and fail
                // here.
                EXPECT_EQ(decoded.styles.refCount(decoded.memory, ac.style_id()),
                          original.styles.refCount(original.memory, ec.style_id()));
            }
            if (auto id = original.hyperlinkOf(ec)) {
                EXPECT_EQ(decoded.hyperlinkSet.refCount(decoded.memory, *decoded.hyperlinkOf(ac)),
                          original.hyperlinkSet.refCount(original.memory, *id));
            }
            if (ec.content_tag() == ContentTag::textWithGrapheme) {
                EXPECT_TRUE(a.has_graphemes());
            }
        }
    }
    // An entry that no cell refers to escapes the checks above, so the totals are compared too.
    EXPECT_EQ(decoded.styles.liveCount, original.styles.liveCount);
    EXPECT_EQ(decoded.hyperlinkSet.liveCount, original.hyperlinkSet.liveCount);
    EXPECT_EQ(decoded.graphemeMap.liveCount(decoded.memory),
              original.graphemeMap.liveCount(original.memory));
}

// Puts one code point in each cell from column x on, without checking the width. The whole cell
// word is replaced, so call it before styleCell or linkCell; a later call would wipe the style id.
void putText(Page& page, uint16_t y, std::u32string_view text, uint16_t x = 0) {
    for (char32_t c : text) page.cell(x++, y) = Cell::text(static_cast<uint32_t>(c));
}

Style boldRed() {
    Style s;
    s.set_fg_color(StyleColor::rgb(200, 0, 0));
    s.set(Style::bold, true);
    return s;
}

// addStyle supplies the reference that the cell then holds, so each styled cell makes its own
// call, even for an equal style.
void styleCell(Page& page, uint16_t x, uint16_t y, const Style& style) {
    Result<uint16_t> id = page.addStyle(style);
    ASSERT_TRUE(id.ok());
    page.cell(x, y).set_style_id(*id);
    page.row(y).set_has_styles(true);
}

void linkCell(Page& page, uint16_t x, uint16_t y, const HyperlinkSpec& spec) {
    Result<uint16_t> id = page.internHyperlink(spec);
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(page.setHyperlink(page.row(y), page.cell(x, y), *id).ok());
}

struct PageCase {
    const char* name;
    PageCapacity capacity;
    std::function<void(Page&)> fill;
    // Row 0's expected encoding, and its stored count.
    CellEncoding encoding;
    // One past the last column that holds anything: a background at column 5 gives 6, an empty row
    // 0.
    uint16_t storedCount;
};

const PageCapacity small{4096, 2048, 20, 4, 128, 192, 64};

// One encoding serves a whole row, and its most demanding cell decides. Code points up to 0xFF
// take byte, U+2192 needs u16, and U+1D11E, backgrounds, graphemes or low style ids need u32.
// Style ids from 64, wide cells, protection, semantic content and hyperlinks need u64.
std::vector<PageCase> pageCases() {
    return {
        {"empty rows", small, [](Page&) {}, CellEncoding::byte, 0},
        {"ascii", small, [](Page& p) { putText(p, 0, U"hello, world"); }, CellEncoding::byte, 12},
        {"latin-1", small, [](Page& p) { putText(p, 0, U"caf\u00e9 \u00ff"); }, CellEncoding::byte, 6},
        {"bmp", small, [](Page& p) { putText(p, 0, U"r\u00e9sum\u00e9 \u2192 \u0100"); },
         CellEncoding::u16, 10},
        {"astral", small, [](Page& p) { putText(p, 0, U"a\U0001D11E"); }, CellEncoding::u32, 2},
        {"background cell at column 5", small,
         [](Page& p) { p.cell(5, 0) = Cell::backgroundPalette(4); p.cell(7, 1) = Cell::backgroundRgb(1, 2, 3); },
         CellEncoding::u32, 6},
        {"styled below 64", small,
         [](Page& p) {
             putText(p, 0, U"styled");
             for (uint16_t x = 0; x < 3; ++x) styleCell(p, x, 0, boldRed());
             // The text ends at column 5, but a style without text must be kept too, which makes
             // the count 9 + 1 = 10.
             p.cell(9, 0).set_style_id(*p.addStyle(boldRed()));  // a styled blank
         },
         CellEncoding::u32, 10},
        {"styled at 64 and above", PageCapacity{4096, 2048, 20, 8, 256, 192, 64},
         [](Page& p) {
             // Seventy different colours bring the style ids past 63. The last, 69, lands at
             // column 69 % 20 = 9 of row 1 + 69 / 20 = 4, the cell copied to row 0 below.
             for (uint16_t i = 0; i < 70; ++i) {
                 Style s;
                 s.set_fg_color(StyleColor::palette(static_cast<uint8_t>(i)));
                 const uint16_t x = i % 20, y = static_cast<uint16_t>(1 + i / 20);
                 p.cell(x, y) = Cell::text('a');
                 styleCell(p, x, y, s);
             }
             // Copying the word copies the style id without addStyle, so useStyle must count the
             // new user or the reference count would be one short.
             p.cell(0, 0) = p.cell(9, 4);
             p.useStyle(p.cell(0, 0).style_id());
             p.row(0).set_has_styles(true);
         },
         CellEncoding::u64, 1},
        {"wide with spacers", small,
         [](Page& p) {
             p.cell(0, 0) = Cell::text(0x4E2D);
             p.cell(0, 0).set_width_kind(WidthKind::wide);
             p.cell(1, 0).set_width_kind(WidthKind::spacerTail);
             // A spacer head marks the place where a wide character did not fit and moved to the
             // next row, so row 1 must be soft-wrapped or the writer refuses the page.
             p.cell(19, 1).set_width_kind(WidthKind::spacerHead);
             p.row(1).set_soft_wrapped(true);
             p.row(2).set_continues_previous(true);
             p.cell(0, 2) = p.cell(0, 0);
             p.cell(1, 2) = p.cell(1, 0);
         },
         CellEncoding::u64, 2},
        {"protected and semantic", small,
         [](Page& p) {
             putText(p, 0, U"$ ls");
             p.cell(0, 0).set_semantic_content(SemanticContent::prompt);
             p.cell(2, 0).set_protected(true);
             p.row(0).set_prompt_kind(PromptKind::prompt);
             p.row(1).set_prompt_kind(PromptKind::promptContinuation);
         },
         CellEncoding::u64, 4},
        {"hyperlinked", small,
         [](Page& p) {
             putText(p, 0, U"link here");
             for (uint16_t x = 0; x < 4; ++x) {
                 linkCell(p, x, 0, HyperlinkSpec{"https://example.org/a", HyperlinkIdKind::implicit, {}, 17});
             }
             for (uint16_t x = 5; x < 9; ++x) {
                 linkCell(p, x, 0, HyperlinkSpec{"file:///tmp/b", HyperlinkIdKind::explicit_, "doc-7", 0});
             }
             styleCell(p, 6, 0, boldRed());
         },
         CellEncoding::u64, 9},
        {"graphemes", small,
         [](Page& p) {
             putText(p, 0, U"e\U0001F44D");
             ASSERT_TRUE(p.appendGrapheme(p.row(0), p.cell(0, 0), 0x301).ok());
             ASSERT_TRUE(p.appendGrapheme(p.row(0), p.cell(1, 0), 0x1F3FD).ok());
             putText(p, 3, U"x", 19);
             for (uint32_t i = 0; i < 10; ++i) {
                 ASSERT_TRUE(p.appendGrapheme(p.row(3), p.cell(19, 3), 0xFE0F - i).ok());
             }
         },
         CellEncoding::u32, 2},
        {"kitty placeholder", small, [](Page& p) {
             putText(p, 0, U"\U0010EEEE");
             p.row(0).set_has_kitty_placeholder(true);
         }, CellEncoding::u32, 1},
    };
}

class PageRoundTrip : public ::testing::TestWithParam<bool> {};

// All cases share one test, so SCOPED_TRACE names the failing one. A failed ASSERT here skips the
// later cases, while one inside expectSameContent returns from that helper only.
TEST_P(PageRoundTrip, EveryKindOfPageComesBackAsItWas) {
    for (const PageCase& c : pageCases()) {
        SCOPED_TRACE(c.name);
        TestPage original(c.capacity);
        original->rows = c.capacity.rows;
        c.fill(*original);
        ASSERT_EQ(original->verifyIntegrity(), Status::success());
        const Bytes record = pageRecord(*original);
        const std::vector<StoredRow> rows = storedRows(record);
        EXPECT_EQ(PageRecordFormat::encodingOf(rows[0].flags), c.encoding);
        EXPECT_EQ(rows[0].count, c.storedCount);
        if (std::string_view(c.name) == "empty rows") {
            // Header, no style or hyperlink records, a 3-byte record per row, no graphemes.
            EXPECT_EQ(record.size(), RecordHeader::size + 20 + 3 * c.capacity.rows + 4);
        }
        const DecodedPage decoded = decodePage(record, GetParam());
        ASSERT_TRUE(decoded.status.ok()) << errorName(decoded.status.error());
        expectSameContent(**decoded.page, *original);
        // Writing the decoded page again gives the same bytes.
        EXPECT_EQ(pageRecord(**decoded.page), record);
    }
}

TEST_P(PageRoundTrip, AFullStandardPageComesBackAsItWas) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        TestPage original;
        testsupport::fillPage(*original, seed);
        const Bytes record = pageRecord(*original);
        const DecodedPage decoded = decodePage(record, GetParam());
        ASSERT_TRUE(decoded.status.ok()) << errorName(decoded.status.error());
        expectSameContent(**decoded.page, *original);
    }
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndStreamed, PageRoundTrip, ::testing::Bool());

// The expected values fit 48 bytes per 16 cells. 1000 cells round up to 63 groups, and 63 * 48 =
// 3024 bytes replaces the smaller 2000. Reading 3024 back gives 63 * 16 = 1008 cells, no fewer
// than asked for.
TEST(PageRecordWriter, HyperlinkCapacityIsStoredSoTheCellCapacityComesBack) {
    PageCapacity capacity = small;
    capacity.hyperlink_bytes = 2000;
    capacity.hyperlink_cells = 1000;
    EXPECT_EQ(PageRecordHeader::storedHyperlinkBytes(capacity), 3024);
    EXPECT_EQ(PageRecordHeader::hyperlinkCellsFor(3024, 20, 4), 1008);
    // 65519 / 48 gives 1364 whole groups, and 1364 * 16 = 21824.
    EXPECT_EQ(PageRecordHeader::hyperlinkCellsFor(0xFFEF, 300, 300), 21824);
    // At 0xFFF0 the group arithmetic no longer applies: the answer is the page's cell count, held
    // to 16 bits. 300 * 300 = 90000 becomes 65535, while 20 * 4 stays 80.
    EXPECT_EQ(PageRecordHeader::hyperlinkCellsFor(0xFFF0, 300, 300), 0xFFFF);
    EXPECT_EQ(PageRecordHeader::hyperlinkCellsFor(0xFFF0, 20, 4), 80);
}

// A wide cell needs a spacer tail right after it, a tail needs a wide cell before it, and a spacer
// head needs a soft-wrapped row. Each fill in the loop breaks one of these, and the writer must
// then close the record and send nothing to the sink.
TEST(PageRecordWriter, RowsBreakingTheWideCellRulesAreRefused) {
    struct Case {
        const char* name;
        std::function<void(Page&)> fill;
        bool accepted;
    };
    const PageCapacity oneColumn{0, 0, 1, 2, 0, 0, 0};
    for (const Case& c : std::vector<Case>{
             {"wide in the last column",
              [](Page& p) { p.cell(19, 0) = Cell::text(0x4E2D); p.cell(19, 0).set_width_kind(WidthKind::wide); },
              false},
             {"wide before an empty cell",
              [](Page& p) { p.cell(3, 0) = Cell::text(0x4E2D); p.cell(3, 0).set_width_kind(WidthKind::wide); },
              false},
             {"spacer head on an unwrapped row",
              [](Page& p) { p.cell(19, 0).set_width_kind(WidthKind::spacerHead); }, false},
             {"spacer tail in column 0",
              [](Page& p) { p.cell(0, 0).set_width_kind(WidthKind::spacerTail); }, false},
         }) {
        TestPage page(small);
        c.fill(*page);
        VectorSink sink;
        RecordWriter writer(sink, heapAllocator());
        EXPECT_EQ(PageRecordWriter::write(writer, *page), Status(CoreError::invalidWideCell)) << c.name;
        EXPECT_FALSE(writer.isOpen());
        EXPECT_TRUE(sink.bytes_.empty());
    }
    // With one column, column 0 is also the last, so a spacer head on this wrapped row is
    // accepted.
    TestPage narrow(oneColumn);
    narrow->cell(0, 0).set_width_kind(WidthKind::spacerHead);
    narrow->row(0).set_soft_wrapped(true);
    VectorSink sink;
    RecordWriter writer(sink, heapAllocator());
    EXPECT_TRUE(PageRecordWriter::write(writer, *narrow).ok());
}

TEST(PageRecordWriter, AHyperlinkWithAnEmptyUriFailsThePageAndLeavesNothing) {
    TestPage page(small);
    putText(*page, 0, U"x");
    // storeHyperlinkStrings and addHyperlink both accept the empty URI, so the refusal comes from
    // the writer.
    Result<StoredHyperlink> link = page->storeHyperlinkStrings(
        HyperlinkSpec{"", HyperlinkIdKind::implicit, {}, 1});
    ASSERT_TRUE(link.ok());
    Result<uint16_t> id = page->addHyperlink(*link);
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(page->setHyperlink(page->row(0), page->cell(0, 0), *id).ok());
    VectorSink sink;
    RecordWriter writer(sink, heapAllocator());
    EXPECT_EQ(PageRecordWriter::write(writer, *page), Status(CoreError::invalidUri));
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(writer.payload().size(), 0u);
    EXPECT_TRUE(sink.bytes_.empty());
}

}  // namespace
}  // namespace zaririrovi
