/*
 * Fills a terminal engine with a repeatable screen and tracks in column_ where the next echoed
 * character will land. The engine's cursor is never read back, so the constructor, echo() and
 * clearPrompt() each have to keep column_ in step with what they feed. Callers ask for
 * nextEchoCell() before echo(), which moves on, and check promptFull() themselves, since echo()
 * does not. Rectangles come from the renderer's cell metrics and the padding.
 */
#include "bench/present/EchoPane.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

namespace PresentBench {
namespace {

constexpr std::string_view prompt = "\x1b[1;32mdev@box\x1b[0m:\x1b[1;34m~/src/ombry\x1b[0m$ ";
// Counts the cells the prompt fills, without its escape sequences: 7 + 1 + 11 + 2. It must change
// with the prompt, or the echo cell is looked for in the wrong place.
constexpr int promptWidth = 21;  // "dev@box:~/src/ombry$ "

// rows lines of source-like words in varied colours, none wider than the grid (so none wraps).
std::string colouredScreen(Grid grid) {
    const char* words[] = {
        "return", "value", "->", "std::vector<int>", "if", "(count", "!=",  "0)", "{",
        "}",      "auto",  "=",  "0x7fff",           ";",  "const",  "name"};
    const char* colours[] = {"31", "32", "33", "34", "35",       "36",       "1;37", "91",
                             "92", "93", "94", "95", "38;5;208", "38;5;141", "1;31", "4;36"};
    // The fixed seed gives the same screen on each run, so runs compare. The result is taken from
    // the upper bits, as the low bits of such a generator repeat quickly.
    std::uint32_t seed = 2024;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1'103'515'245u + 12'345u;
        return (seed >> 16) % range;
    };
    std::string out;
    for (int row = 0; row < grid.rows; ++row) {
        if (row > 0) out += "\r\n";
        // For 80 columns this is 26 plus 0 to 52, so 26 to 78. A grid of one column would make the
        // range 0 and divide by zero in next().
        const int width = grid.columns / 3 + static_cast<int>(next(grid.columns * 2 / 3));
        int used = 0;
        for (;;) {
            const std::string_view word = words[next(std::size(words))];
            // The 1 is the space after the word, which takes a cell too.
            if (used + static_cast<int>(word.size()) + 1 >= width) break;
            const bool shaded = next(8) == 0;
            out += "\x1b[";
            out += colours[next(std::size(colours))];
            if (shaded) out += ";48;5;236";
            out += 'm';
            out += word;
            out += "\x1b[0m ";
            used += static_cast<int>(word.size()) + 1;
        }
    }
    return out;
}

}  // namespace

EchoPane::EchoPane(Grid grid)
    : grid_(grid),
      engine_(std::make_unique<TermEngine::TerminalEngine>(
          grid.columns, grid.rows, TermEngine::TerminalEngine::kPaneScrollbackBytes)),
      renderer_(TermRender::TerminalRenderer::make(pointSize, 1)) {
    if (!renderer_) throw std::runtime_error("no renderer: the shader sources are missing");
    renderer_->setPadding(padding);
    // No program runs behind this pane, so what the engine would send it is dropped.
    engine_->writeToPTY = [](TermEngine::TerminalEngine::Bytes) {};
    // Every row but the last holds text; the last is the prompt.
    engine_->feedOutputText(
        colouredScreen({grid.columns, static_cast<std::uint16_t>(grid.rows - 1)}));
    // Of 24 rows, 23 hold text with 22 breaks between them; this break reaches the last row
    // without scrolling.
    engine_->feedOutputText("\r\n");
    engine_->feedOutputText(prompt);
    column_ = promptWidth;
    const QSize size = pixelSize();
    // The renderer must find the same grid in these pixels, or cells() would not match what it
    // draws.
    const auto fitted = renderer_->gridSize(size.width(), size.height());
    if (fitted.columns != grid.columns || fitted.rows != grid.rows)
        throw std::runtime_error("the pane's pixel size does not fit its grid");
}

EchoPane::~EchoPane() = default;

// Rounds up so that the last cell is not cut: 80 cells of 7.83 pixels and twice 14 of padding make
// 654.4, so 655.
QSize EchoPane::pixelSize() const {
    const auto& m = renderer_->metrics();
    return {static_cast<int>(std::ceil(2 * padding.x + grid_.columns * m.cellWidth)),
            static_cast<int>(std::ceil(2 * padding.y + grid_.rows * m.cellHeight))};
}

TermRender::TerminalRenderer::FrameResult EchoPane::draw(
    const TermRender::TerminalRenderer::RenderTarget& target, bool force) {
    return renderer_->render(*engine_, target, force, {}, std::nullopt);
}

void EchoPane::releaseGL() {
    renderer_->releaseGL();
}

// Rounds outwards, so the rectangle covers each pixel the cells touch: with cells 7.5 wide, column
// 21 runs from 171.5 to 179 and gives 171 to 179.
QRect EchoPane::cells(int column, int row, int width) const {
    const auto& m = renderer_->metrics();
    const int left = static_cast<int>(std::floor(padding.x + column * m.cellWidth));
    const int top = static_cast<int>(std::floor(padding.y + row * m.cellHeight));
    const int right = static_cast<int>(std::ceil(padding.x + (column + width) * m.cellWidth));
    const int bottom = static_cast<int>(std::ceil(padding.y + (row + 1) * m.cellHeight));
    return {left, top, right - left, bottom - top};
}

QRect EchoPane::nextEchoCell() const {
    return cells(column_, grid_.rows - 1, 1);
}

QRect EchoPane::promptRow() const {
    return cells(0, grid_.rows - 1, grid_.columns);
}

void EchoPane::echo() {
    // Letters and digits only: each has ink, so the echoed cell always changes.
    static constexpr std::string_view glyphs = "abcdefghijklmnopqrstuvwxyz0123456789";
    engine_->feedOutputText(glyphs.substr(echoes_++ % glyphs.size(), 1));
    ++column_;
}

void EchoPane::clearPrompt() {
    // Erasing the line leaves the cursor where it is, so the carriage return is needed to start
    // the prompt at column 0.
    engine_->feedOutputText("\r\x1b[2K");
    engine_->feedOutputText(prompt);
    column_ = promptWidth;
}

}  // namespace PresentBench
