// The command line at the current prompt: reading it, replacing it, and moving the shell's
// cursor to a clicked place in it.
#include "TermEngine/roles/PromptCommandLine.h"

#include <algorithm>

#include "TermEngine/roles/PromptCells.h"

namespace TermEngine {
namespace {

// The prompt's command area, and the cursor's distance into it, span at most this many cells.
constexpr std::int64_t kCommandAreaCells = 65'536;
// The bytes that replace a command line at most.
constexpr std::size_t kReplacementBytes = 1'048'576;
// A click this many rows or more from the cursor moves nothing.
constexpr std::int64_t kClickRowReach = 50;
// Sent once for each character cell to be erased, with the cursor already at the end of the input.
constexpr std::uint8_t kDelete = 0x7F;

}  // namespace

std::optional<std::string> PromptCommandLine::promptCommandLine() {
    return core_.locked([&]() -> std::optional<std::string> {
        // The rescan comes first so that the last block is the one for the current prompt.
        folds_.rescanCommandBlocks();
        if (folds_.state().blocks.empty()) return std::nullopt;
        const CommandBlock& block = folds_.state().blocks.back();
        return folds_.commandInputText(block.promptRow, block.outputStart);
    });
}

// The bytes are built completely before anything is sent, so a failure while building leaves the
// shell's line as it was. The view scrolls to the bottom only after the bytes are admitted.
bool PromptCommandLine::replaceCommandLine(std::string_view text) {
    const std::optional<std::string> bytes =
        core_.locked([&] { return commandLineReplacementBytes(text); });
    if (!bytes) return false;
    if (!input_.admitInput(
            InputPort::Bytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size())))
        return false;
    core_.locked([&] { folds_.scrollToBottomLocked(); });
    return true;
}

// Builds one string in three parts: right arrows that take the cursor to the end of the input,
// deletes back to its start, then the encoded text. For input in cells 802 to 807 with the cursor
// at 804, that is 4 arrows and 6 deletes.
std::optional<std::string> PromptCommandLine::commandLineReplacementBytes(std::string_view text) {
    if (!input_.canInsertCommandLocked(text)) return std::nullopt;
    folds_.rescanCommandBlocks();
    if (folds_.state().blocks.empty()) return std::nullopt;
    const CommandBlock block = folds_.state().blocks.back();
    const std::int64_t columns = core_.columnCount();
    if (columns == 0) return std::nullopt;
    const std::optional<std::int64_t> cursor = PromptCells::cursorIndex(core_.terminal(), columns);
    if (!cursor) return std::nullopt;
    const std::int64_t areaStart = block.promptRow * columns;
    // The area covers at least the prompt's own row, even when outputStart is not past it:
    // promptRow 10 and outputStart 10 with 80 columns give cells 800 to 879.
    const std::int64_t areaEnd = std::max(block.promptRow + 1, block.outputStart) * columns;
    // Bounding the area also bounds the cell-by-cell scan below. The cursor may lie past the
    // area's end, but not before its start.
    if (areaEnd - areaStart > kCommandAreaCells || *cursor < areaStart ||
        *cursor - areaStart > kCommandAreaCells) {
        return std::nullopt;
    }

    std::optional<std::int64_t> inputStart;
    // Starting at the cursor keeps typed blanks before it inside the range to erase; past the
    // cursor only input cells with text extend it.
    std::int64_t inputEnd = *cursor;
    for (std::int64_t index = areaStart; index < areaEnd; ++index) {
        const std::optional<TesseltGridRef> ref =
            PromptCells::cellAt(core_.terminal(), index, columns);
        if (!ref || PromptCells::role(*ref) != CellRole::input) continue;
        if (!inputStart) inputStart = index;
        if (PromptCells::hasText(*ref)) inputEnd = std::max(inputEnd, index + 1);
    }

    std::string bytes;
    if (inputStart) {
        const std::int64_t rights = PromptCells::characterCells(
            core_.terminal(), *cursor, std::max(inputEnd, *cursor), columns);
        // Deletion begins at the cursor when the cursor lies before the first input cell.
        const std::int64_t deletes = PromptCells::characterCells(
            core_.terminal(), std::min(*inputStart, *cursor), inputEnd, columns);
        if (rights > 0) {
            KeyInput right;
            right.key = TesseltKeyRaw::arrowRight;
            const std::optional<std::string> arrow = input_.encodeKey(right);
            if (!arrow || static_cast<std::size_t>(rights) > kReplacementBytes / arrow->size())
                return std::nullopt;
            for (std::int64_t i = 0; i < rights; ++i) bytes += *arrow;
        }
        // The arrows were already held to the limit, so this unsigned subtraction cannot wrap.
        if (static_cast<std::size_t>(deletes) > kReplacementBytes - bytes.size())
            return std::nullopt;
        bytes.append(static_cast<std::size_t>(deletes), static_cast<char>(kDelete));
    }
    // An empty text adds nothing, so the result only erases the line.
    if (!text.empty()) {
        const std::optional<std::string> typed = input_.encodeCommandForInsertion(text);
        if (!typed || typed->size() > kReplacementBytes - bytes.size()) return std::nullopt;
        bytes += *typed;
    }
    return bytes;
}

// Works on linear indexes, `k` for the clicked cell and `p` for the cursor, so a command wrapped
// over several rows is handled as one run of cells.
std::optional<std::int64_t> PromptCommandLine::promptCursorOffset(std::int64_t column,
                                                                  std::int64_t viewRow) {
    return core_.locked([&]() -> std::optional<std::int64_t> {
        const std::int64_t columns = core_.columnCount();
        if (columns == 0) return std::nullopt;
        const std::optional<TesseltGridRef> clicked = folds_.gridRef(column, viewRow);
        if (!clicked) return std::nullopt;
        const std::optional<std::int64_t> k =
            PromptCells::indexOf(core_.terminal(), *clicked, columns);
        const std::optional<std::int64_t> p = PromptCells::cursorIndex(core_.terminal(), columns);
        // The reach is measured in cells: with 80 columns, a distance of 4000 or more is refused,
        // whatever the columns of the two cells.
        if (!k || !p || std::abs(*k - *p) >= kClickRowReach * columns) return std::nullopt;

        // The target stays at the cursor unless a case below moves it, as when an empty output
        // cell left of the cursor is clicked.
        std::int64_t target = *p;
        const std::optional<CellRole> role = PromptCells::role(*clicked);
        if (role == CellRole::prompt) return std::nullopt;
        if (role == CellRole::input) {
            target = *k;
        } else if (role == CellRole::output && PromptCells::hasText(*clicked)) {
            return std::nullopt;
        } else if (*k > *p) {
            // Empty space after the typed text snaps back to just after its last character.
            for (std::int64_t m = *k; m > *p; --m) {
                const std::optional<TesseltGridRef> ref =
                    PromptCells::cellAt(core_.terminal(), m, columns);
                // An unresolved cell also ends the walk. With the cursor at 804 and the last
                // character at 807, a click at 830 gives target 808, a move of 4 cells when none
                // is a spacer.
                if (!ref ||
                    (PromptCells::role(*ref) == CellRole::input && PromptCells::hasText(*ref))) {
                    target = m + 1;
                    break;
                }
            }
        }
        // A click on another row that found no target is refused, while one on the cursor's own
        // row gives 0.
        if (target == *p && *k / columns != *p / columns) return std::nullopt;
        // The distance is counted in character cells, since one arrow key crosses a wide character
        // whole.
        const std::int64_t cells = PromptCells::characterCells(
            core_.terminal(), std::min(target, *p), std::max(target, *p), columns);
        return target < *p ? -cells : cells;
    });
}

}  // namespace TermEngine
