/*
 * Makes stored cell words valid for a page and tests a stretch of cells for text, working on the
 * packed bits directly.
 */
#include "page/Cell.h"

namespace zaririrovi {

Cell Cell::fromStored(uint64_t word) noexcept {
    Cell cell{word & ~reservedMask};
    if (cell.hasTextTag() && !isValidCodepoint(static_cast<uint32_t>((word & codepointMask) >>
                                                                     codepointShift))) {
        cell.set_content_tag(ContentTag::text);
        cell.set_codepoint(replacementCharacter);
    }
    // Both bits set means 3, a value without an enumerator.
    if ((cell.raw & semanticContentMask) == semanticContentMask) {
        cell.set_semantic_content(SemanticContent::output);
    }
    return cell;
}

bool Cell::anyHasText(const Cell* cells, size_t count) noexcept {
    constexpr uint64_t backgroundTagBit = 0x2;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t any = 0;
        for (size_t k = 0; k < 8; ++k) {
            any |= cells[i + k].raw;
        }
        // With no codepoint bit set in the whole group, no cell can have text, whatever its tag.
        if ((any & codepointMask) == 0) {
            continue;
        }
        // All eight carry text tags and some codepoint bit is set: one of them has text.
        if ((any & backgroundTagBit) == 0) {
            return true;
        }
        // A background cell keeps its colour in the codepoint's bits, so the combined word proves
        // nothing here and each cell is tested by itself.
        for (size_t k = 0; k < 8; ++k) {
            if (cells[i + k].hasText()) {
                return true;
            }
        }
    }
    for (; i < count; ++i) {
        if (cells[i].hasText()) {
            return true;
        }
    }
    return false;
}

}  // namespace zaririrovi
