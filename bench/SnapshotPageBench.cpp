// Snapshot page records: a page serialised into its record and a record decoded into a page.
// Throughput counts page memory (the page block's bytes), as the snapshot writer and the
// restore see it. "plain text" is a standard page of unstyled ASCII lines of varied length;
// "rich" is a standard page with styles, hyperlinks, graphemes and wide characters; "styled
// output" is a page of 120 columns like a build log's scrollback (40 cells a line in three
// style runs, hundreds of styles a page), decoded into memory the process already holds, so
// that it shows the decoder's own cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Allocator.h"
#include "snapshot/PageRecordReader.h"
#include "snapshot/PageRecordWriter.h"
#include "snapshot/SnapshotInput.h"
#include "support/TestRandom.h"

namespace {

using namespace zaririrovi;
using testsupport::TestRandom;

// A page in a zeroed block of its own.
class BenchPage {
public:
    explicit BenchPage(const PageCapacity& capacity) : size_(capacity.pageSize()) {
        memory_ = static_cast<std::byte*>(pageAllocator().allocate(size_, systemPageSize));
        reset(capacity);
    }
    ~BenchPage() { pageAllocator().deallocate(memory_, size_, systemPageSize); }
    BenchPage(const BenchPage&) = delete;
    BenchPage& operator=(const BenchPage&) = delete;

    void reset(const PageCapacity& capacity) {
        std::memset(memory_, 0, size_);
        page_ = *Page::init(memory_, size_, capacity);
    }
    Page& page() { return page_; }

private:
    uint64_t size_;
    std::byte* memory_;
    Page page_;
};

void fillPlainText(Page& page) {
    TestRandom rng(42);
    for (uint16_t y = 0; y < page.rows; ++y) {
        const auto length = static_cast<uint16_t>(20 + rng.below(page.cols - 20));
        for (uint16_t x = 0; x < length; ++x) {
            page.cell(x, y) = Cell::text(static_cast<uint32_t>(' ' + rng.below(95)));
        }
    }
}

class DiscardSink final : public SnapshotSink {
public:
    Status write(std::span<const std::byte> bytes) noexcept override {
        benchmark::DoNotOptimize(bytes.data());
        return Status::success();
    }
};

class CollectSink final : public SnapshotSink {
public:
    Status write(std::span<const std::byte> bytes) noexcept override {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return Status::success();
    }
    std::vector<std::byte> bytes_;
};

std::vector<std::byte> recordOf(const Page& page) {
    CollectSink sink;
    RecordWriter writer(sink, heapAllocator());
    (void)PageRecordWriter::write(writer, page);
    return sink.bytes_;
}

// Plain text, then a style on every third run of cells, a link on some words, a combining mark
// on some letters and a few wide characters.
void fillRich(Page& page) {
    fillPlainText(page);
    TestRandom rng(43);
    for (uint16_t y = 0; y < page.rows; ++y) {
        Row& row = page.row(y);
        for (uint16_t x = 0; x + 1 < page.cols && page.cell(x + 1, y).hasText(); x += 2) {
            Cell& cell = page.cell(x, y);
            if (rng.chance(30)) {
                Style style;
                style.set_fg_color(StyleColor::palette(static_cast<uint8_t>(rng.below(16))));
                style.set(Style::bold, rng.chance(50));
                if (Result<uint16_t> id = page.addStyle(style)) {
                    cell.set_style_id(*id);
                    row.set_has_styles(true);
                }
            }
            if (rng.chance(2)) {
                const HyperlinkSpec link{"https://example.org/docs", HyperlinkIdKind::implicit, {}, 1};
                if (Result<uint16_t> id = page.internHyperlink(link)) {
                    if (!page.setHyperlink(row, cell, *id)) page.releaseHyperlink(*id);
                }
            }
            if (rng.chance(2)) (void)page.appendGrapheme(row, cell, 0x301);
            if (rng.chance(2) && cell.content_tag() == ContentTag::text && !cell.has_hyperlink()) {
                Cell& next = page.cell(x + 1, y);
                if (next.hasStyling() || next.has_hyperlink() ||
                    next.content_tag() != ContentTag::text) continue;
                cell.set_codepoint(0x4E2D);
                cell.set_width_kind(WidthKind::wide);
                next = Cell{};
                next.set_width_kind(WidthKind::spacerTail);
            }
        }
    }
}

enum class Content { plainText = 0, rich = 1, styledOutput = 2 };

// The capacity of a styled output page: 120 columns and room for 512 styles.
PageCapacity styledOutputCapacity() {
    return PageCapacity{8192, 2048, 120, 372, 512, 192, 64};
}

// Each line: a coloured number, a palette-coloured message, then plain text.
void fillStyledOutput(Page& page) {
    for (uint16_t y = 0; y < page.rows; ++y) {
        Row& row = page.row(y);
        Style number;
        number.set_fg_color(StyleColor::palette(static_cast<uint8_t>(y % 8)));
        number.set(Style::bold, y % 3 == 0);
        Style message = number;
        message.set_fg_color(StyleColor::palette(static_cast<uint8_t>(y % 256)));
        const Result<uint16_t> ids[] = {page.addStyle(number), page.addStyle(message)};
        for (uint16_t x = 0; x < 40; ++x) {
            Cell& cell = page.cell(x, y);
            cell = Cell::text(static_cast<uint32_t>('a' + (x + y) % 26));
            const Result<uint16_t>& id = ids[x < 6 ? 0 : 1];
            if (x < 30 && id) {
                cell.set_style_id(*id);
                page.useStyle(*id);
                row.set_has_styles(true);
            }
        }
        for (const Result<uint16_t>& id : ids) {
            if (id) page.releaseStyle(*id);
        }
    }
}

PageCapacity capacityFor(Content content) {
    return content == Content::styledOutput ? styledOutputCapacity() : PageCapacity::standard();
}

void fill(Page& page, Content content) {
    switch (content) {
        case Content::plainText:
            fillPlainText(page);
            break;
        case Content::rich:
            fillRich(page);
            break;
        case Content::styledOutput:
            fillStyledOutput(page);
            break;
    }
}

const char* label(Content content) {
    switch (content) {
        case Content::plainText:
            return "plain text";
        case Content::rich:
            return "rich";
        case Content::styledOutput:
            return "styled output";
    }
    return "";
}

void BM_SnapshotPageWrite(benchmark::State& state) {
    const auto content = static_cast<Content>(state.range(0));
    BenchPage source(capacityFor(content));
    fill(source.page(), content);
    DiscardSink sink;
    RecordWriter writer(sink, heapAllocator());
    for (auto _ : state) {
        if (!PageRecordWriter::write(writer, source.page())) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.page().memorySize));
    state.counters["record_bytes"] = static_cast<double>(recordOf(source.page()).size());
    state.SetLabel(label(content));
}

void BM_SnapshotPageDecode(benchmark::State& state) {
    const auto content = static_cast<Content>(state.range(0));
    const PageCapacity capacity = capacityFor(content);
    BenchPage source(capacity);
    fill(source.page(), content);
    const std::vector<std::byte> record = recordOf(source.page());
    BenchPage target(capacity);
    for (auto _ : state) {
        // A plain text page decodes to the same cells every time, with nothing referenced;
        // other pages are laid out afresh (their references would pile up), inside the timing.
        if (content != Content::plainText) target.reset(capacity);
        SnapshotInput input(record);
        Result<RecordHeader> header = RecordHeader::readNext(input);
        PageRecordReader reader(heapAllocator());
        if (!header || !reader.open(input, *header) || !reader.decodeInto(target.page())) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * target.page().memorySize));
    state.SetLabel(content == Content::plainText
                       ? "plain text"
                       : std::string(label(content)) + ", including the page reset");
}

BENCHMARK(BM_SnapshotPageWrite)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_SnapshotPageDecode)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
