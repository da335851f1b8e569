/*
 * Parses a tmux layout string into a tree of panes and splits. TmuxLayout::parse checks the
 * length, the header and the checksum before TreeReader sees the tree text. The reader then
 * descends recursively: cell reads a frame and either finishes a pane or hands over to split,
 * which calls cell again for each child. One reader serves one string, because its position, cell
 * count and pane numbers build up over the whole tree.
 */
#include "pty/tmux/TmuxLayout.h"

#include <unordered_set>

#include "pty/tmux/TmuxNumber.h"

namespace TermPTY {
namespace {

using Case = TmuxLayoutFailureCase;
using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t headerBytes = 5;  // four hexadecimal digits and a comma

std::optional<std::uint8_t> hexValue(std::uint8_t byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return std::nullopt;
}

// A depth-first reader of the tree text with its cell budget and the pane numbers seen.
class TreeReader {
  public:
    explicit TreeReader(Bytes text) : text_(text) {}

    TmuxLayout cell(std::size_t depth) {
        // Checked before anything is read, so hostile nesting cannot exhaust the stack. The root
        // has depth 0, so depth 32 still passes; splits count as cells too, and the 513th cell
        // fails.
        if (depth > TmuxLayout::maximumDepth || cells_ == TmuxLayout::maximumCells) {
            throw TmuxLayout::Failure(Case::limitExceeded);
        }
        ++cells_;
        TmuxLayout::Frame frame;
        frame.width = number();
        expect('x');
        frame.height = number();
        expect(',');
        frame.x = number();
        expect(',');
        frame.y = number();
        // The sums are 64-bit, so two 32-bit values cannot overflow them. With x 65534 a width of
        // 1 passes; with x 65535 it fails.
        if (frame.width == 0 || frame.height == 0 ||
            frame.x + frame.width >= TmuxLayout::extentLimit ||
            frame.y + frame.height >= TmuxLayout::extentLimit) {
            throw TmuxLayout::Failure(Case::invalidGeometry);
        }
        if (peek('[')) return split(TmuxLayout::Axis::topBottom, ']', frame, depth);
        if (peek('{')) return split(TmuxLayout::Axis::leftRight, '}', frame, depth);
        expect(',');
        const auto id = static_cast<std::uint32_t>(number());
        if (!seen_.insert(id).second) throw TmuxLayout::Failure(Case::duplicatePaneID);
        return TmuxLayout(TmuxLayout::Pane{id, frame});
    }

    bool atEnd() const { return position_ == text_.size(); }

  private:
    // Reads the children, then walks a cursor along the axis to prove that they tile the frame.
    // For 80x24,0,0{40x24,0,0,1,39x24,41,0,2} the cursor goes 0, 41, 81: each child must start at
    // the cursor, and each step adds one border cell.
    TmuxLayout split(TmuxLayout::Axis axis, std::uint8_t closing, TmuxLayout::Frame frame,
                     std::size_t depth) {
        ++position_;  // the opening bracket
        TmuxLayout::Split split{axis, frame, {}};
        split.children.push_back(cell(depth + 1));
        while (peek(',')) {
            ++position_;
            split.children.push_back(cell(depth + 1));
        }
        expect(closing);
        if (split.children.size() < 2) throw TmuxLayout::Failure(Case::invalidGeometry);
        const bool across = axis == TmuxLayout::Axis::leftRight;
        std::int64_t cursor = across ? frame.x : frame.y;
        for (const auto& child : split.children) {
            const auto& box = child.frame();
            const bool fits = across ? box.x == cursor && box.y == frame.y && box.height == frame.height
                                     : box.y == cursor && box.x == frame.x && box.width == frame.width;
            if (!fits) throw TmuxLayout::Failure(Case::invalidGeometry);
            cursor = (across ? box.x + box.width : box.y + box.height) + 1;
        }
        const std::int64_t end = across ? frame.x + frame.width : frame.y + frame.height;
        // No border follows the last child, yet the cursor has counted one, so it must stand one
        // past the end: 81 for a width of 80.
        if (cursor != end + 1) throw TmuxLayout::Failure(Case::invalidGeometry);
        return TmuxLayout(std::move(split));
    }

    std::int64_t number() {
        auto value = TmuxNumber::readDigits<std::uint32_t>(text_, position_);
        if (!value) throw TmuxLayout::Failure(Case::invalidSyntax);
        return *value;
    }

    // False at the end of the text, so truncated input fails in expect instead of being read out
    // of bounds.
    bool peek(std::uint8_t byte) const { return position_ < text_.size() && text_[position_] == byte; }

    void expect(std::uint8_t byte) {
        if (!peek(byte)) throw TmuxLayout::Failure(Case::invalidSyntax);
        ++position_;
    }

    // Borrowed for the duration of the parse; the finished layout holds values and no reference to
    // the text.
    Bytes text_;
    std::size_t position_ = 0;
    std::size_t cells_ = 0;
    std::unordered_set<std::uint32_t> seen_;
};

}  // namespace

const char* describe(TmuxLayoutFailureCase failureCase) {
    switch (failureCase) {
        case Case::invalidHeader: return "tmux layout: invalid header";
        case Case::checksumMismatch: return "tmux layout: checksum mismatch";
        case Case::invalidSyntax: return "tmux layout: invalid syntax";
        case Case::invalidGeometry: return "tmux layout: invalid geometry";
        case Case::duplicatePaneID: return "tmux layout: duplicate pane";
        case Case::unsupportedFormat: return "tmux layout: unsupported format";
        case Case::limitExceeded: return "tmux layout: limit exceeded";
    }
    return "tmux layout: failure";
}

// Defined here because comparing the children needs the complete TmuxLayout, which the header
// declares after this struct.
bool TmuxLayoutSplit::operator==(const TmuxLayoutSplit& other) const {
    return axis == other.axis && frame == other.frame && children == other.children;
}

const TmuxLayout::Frame& TmuxLayout::frame() const {
    if (const auto* leaf = pane()) return leaf->frame;
    return split()->frame;
}

// For each byte, rotates the 16-bit sum right by one and adds the byte, dropping any carry. For
// "ab" the sum is 0x0061, rotates to 0x8030 and ends as 0x8092.
std::uint16_t TmuxLayout::checksum(Bytes treeText) {
    std::uint16_t sum = 0;
    for (const std::uint8_t byte : treeText) {
        sum = static_cast<std::uint16_t>((sum >> 1) | ((sum & 1) << 15));
        sum = static_cast<std::uint16_t>(sum + byte);
    }
    return sum;
}

TmuxLayout TmuxLayout::parse(Bytes text) {
    if (text.size() > maximumBytes) throw Failure(Case::limitExceeded);
    // Tested before the header, which would otherwise report such a string as a bad header in most
    // cases and hide the real reason.
    if (!text.empty() && text[0] == '{') throw Failure(Case::unsupportedFormat);
    if (text.size() < headerBytes || text[headerBytes - 1] != ',') {
        throw Failure(Case::invalidHeader);
    }
    std::uint16_t header = 0;
    for (std::size_t index = 0; index + 1 < headerBytes; ++index) {
        auto digit = hexValue(text[index]);
        if (!digit) throw Failure(Case::invalidHeader);
        header = static_cast<std::uint16_t>(header * 16 + *digit);
    }
    const Bytes tree = text.subspan(headerBytes);
    if (checksum(tree) != header) throw Failure(Case::checksumMismatch);
    TreeReader reader(tree);
    TmuxLayout root = reader.cell(0);
    if (!reader.atEnd()) throw Failure(Case::invalidSyntax);
    // Children are checked against their parent's frame, so pinning the root to the origin fixes
    // the position of the whole tree.
    if (root.frame().x != 0 || root.frame().y != 0) throw Failure(Case::invalidGeometry);
    return root;
}

}  // namespace TermPTY
