// The text collector of captures: storing cells, laying them out in lines, and the plain,
// Markdown and HTML renderings.
#include "TermEngine/export/ScreenshotTextCollector.h"

#include <fmt/format.h>

#include <vector>

#include "TermText/text/Utf8Encoding.h"
#include "common/HtmlEscape.h"

namespace TermEngine {
namespace {

// One block per masked column, so hidden text keeps its width in each rendering.
constexpr std::string_view kFullBlock = "\u2588";
constexpr std::string_view kMaskedTextColor = "#3b414c";
constexpr std::string_view kFenceOpen = "```console\n";
constexpr std::string_view kFenceClose = "\n```";
constexpr std::string_view kPreOpen = "<pre style=\"background:";
constexpr std::string_view kPreLook =
    ";padding:14px 16px;border-radius:8px;"
    "font-family:'JetBrains "
    "Mono',SFMono-Regular,Menlo,monospace;font-size:13px;line-height:1.35;overflow-x:auto\">";
constexpr std::string_view kPreClose = "</pre>";

using Cell = ScreenshotTextCollector::Cell;
using Line = std::vector<Cell>;

std::string hex(RGB color) {
    return fmt::format("#{:02x}{:02x}{:02x}", color.r, color.g, color.b);
}

// The lines of rows 0 ..< rowCount: stored cells in column order, gaps as filler cells, trailing
// plain spaces removed.
std::vector<Line> layOut(const ScreenshotTextCollector& collector) {
    // The filler has the default foreground, no background and no flags, so styleOf gives it an
    // empty style and it merges with unstyled text.
    const Cell filler{" ", collector.foreground, std::nullopt, {}};
    std::vector<Line> lines;
    for (std::int64_t row = 0; row < collector.rowCount; ++row) {
        // The line is added before the check for stored cells: a row without cells becomes an
        // empty line and line indexes stay equal to row numbers.
        Line& line = lines.emplace_back();
        const auto stored = collector.rows.find(row);
        if (stored == collector.rows.end() || stored->second.empty()) continue;
        const auto& cells = stored->second;
        const std::int64_t lastColumn = cells.rbegin()->first;
        for (std::int64_t column = 0; column <= lastColumn;) {
            const auto cell = cells.find(column);
            if (cell == cells.end()) {
                line.push_back(filler);
                ++column;
                continue;
            }
            line.push_back(cell->second);
            // A wide cell covers two columns. One at column 4 continues at 6, so column 5 yields
            // neither a filler nor a second cell.
            column += cell->second.flags.contains(CellFlags::wide) ? 2 : 1;
        }
        while (!line.empty() && line.back().text == " " && !line.back().bg) line.pop_back();
    }
    return lines;
}

// Builds the inline CSS of one cell, listing only what differs from the defaults. A cell with the
// default look gives an empty string, which html() writes without a span.
std::string styleOf(const Cell& cell, RGB defaultForeground, RGB defaultBackground) {
    RGB text = cell.fg;
    std::optional<RGB> background = cell.bg;
    // Inverse swaps the colours. A cell without its own background takes the default one as text
    // colour: white on default black becomes color:#000000;background:#ffffff.
    if (cell.flags.contains(CellFlags::inverse)) {
        text = cell.bg.value_or(defaultBackground);
        background = cell.fg;
    }
    std::vector<std::string> declarations;
    if (text != defaultForeground) declarations.push_back("color:" + hex(text));
    if (background) declarations.push_back("background:" + hex(*background));
    if (cell.flags.contains(CellFlags::bold)) declarations.emplace_back("font-weight:bold");
    if (cell.flags.contains(CellFlags::italic)) declarations.emplace_back("font-style:italic");
    if (cell.flags.contains(CellFlags::faint)) declarations.emplace_back("opacity:.6");
    const bool underline = cell.flags.contains(CellFlags::underline);
    const bool strike = cell.flags.contains(CellFlags::strikethrough);
    // Both lines go into one declaration, because a second text-decoration would replace the first
    // in CSS.
    if (underline || strike) {
        declarations.push_back(std::string("text-decoration:") + (underline ? "underline" : "") +
                               (underline && strike ? " " : "") + (strike ? "line-through" : ""));
    }
    // Must come after the cell's own colour: of two color declarations in one style, the later one
    // wins.
    if (cell.flags.contains(CellFlags::redacted))
        declarations.push_back(std::string("color:") + std::string(kMaskedTextColor));
    std::string style;
    for (const std::string& declaration : declarations) {
        if (!style.empty()) style.push_back(';');
        style += declaration;
    }
    return style;
}

}  // namespace

void ScreenshotTextCollector::beginFrame(const FrameHeader& header) {
    rows.clear();
    // Starting from the frame's row count keeps blank rows at the bottom as empty lines.
    rowCount = header.rows;
    background = header.background;
    foreground = header.foreground;
}

void ScreenshotTextCollector::visitCell(std::uint16_t column, const RowDescriptor& row,
                                        const std::uint32_t* codepoints, std::size_t count, RGB fg,
                                        std::optional<RGB> bg, CellFlags flags,
                                        std::optional<RGB> /*underlineColor*/) {
    Cell cell;
    cell.fg = fg;
    cell.flags = flags;
    // A masked cell stores blocks only: its codepoints are not read and its background stays
    // absent, so neither reaches a rendering.
    if (flags.contains(CellFlags::redacted)) {
        cell.text = kFullBlock;
        if (flags.contains(CellFlags::wide)) cell.text += kFullBlock;
    } else {
        cell.bg = bg;
        // Empty and invisible cells become a space to hold their column. Their background is kept,
        // and layOut trims trailing spaces only when they have none.
        if (count == 0 || codepoints == nullptr || flags.contains(CellFlags::invisible)) {
            cell.text = " ";
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                // Values that are not Unicode scalars, such as the surrogate 0xD800, have no UTF-8
                // form and are skipped.
                if (isUnicodeScalar(codepoints[i])) appendUtf8(cell.text, codepoints[i]);
            }
        }
    }
    // A second visit to the same row and column replaces the first cell.
    rows[row.row][column] = std::move(cell);
    // Keeps rowCount above every stored row: with 24 rows in the header, a cell in row 30 raises
    // it to 31. layOut would otherwise leave that row out.
    rowCount = std::max<std::int64_t>(rowCount, std::int64_t{row.row} + 1);
}

std::string ScreenshotTextCollector::plainText() const {
    std::string text;
    const std::vector<Line> lines = layOut(*this);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Line feeds go between lines only, with none after the last.
        if (i > 0) text.push_back('\n');
        for (const Cell& cell : lines[i]) text += cell.text;
    }
    return text;
}

std::string ScreenshotTextCollector::markdown() const {
    return std::string(kFenceOpen) + plainText() + std::string(kFenceClose);
}

// Neighbouring cells of equal style are gathered into one run and written as one span. Runs end
// with their line, since both buffers are made anew for each row.
std::string ScreenshotTextCollector::html() const {
    std::string body;
    const std::vector<Line> lines = layOut(*this);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) body.push_back('\n');
        std::string runText;
        std::string runStyle;
        auto flush = [&] {
            // Nothing is gathered yet when the first cell of a line brings a style, so no empty
            // span is written.
            if (runText.empty()) return;
            // Text between tags: the quotes stay as they are.
            const std::string text =
                OmbryCommon::htmlEscaped(runText, OmbryCommon::HtmlQuotes::kept);
            if (runStyle.empty()) {
                body += text;
            } else {
                body += "<span style=\"" + runStyle + "\">" + text + "</span>";
            }
            runText.clear();
        };
        for (const Cell& cell : lines[i]) {
            std::string style = styleOf(cell, foreground, background);
            // The gathered text belongs to the old style and must be written before runStyle
            // changes.
            if (style != runStyle) {
                flush();
                runStyle = std::move(style);
            }
            runText += cell.text;
        }
        // Writes the line's last run, which no style change has ended.
        flush();
    }
    // The pre element sets the default colours that styleOf leaves out, so both must use the same
    // recorded pair.
    return std::string(kPreOpen) + hex(background) + ";color:" + hex(foreground) +
           std::string(kPreLook) + body + std::string(kPreClose);
}

}  // namespace TermEngine
