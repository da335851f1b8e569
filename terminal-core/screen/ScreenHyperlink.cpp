// The cursor's hyperlink: its record, its registration in the cursor's page and the link of
// the cursor cell.
#include "base/CoreLog.h"
#include "screen/CursorHyperlink.h"
#include "screen/Screen.h"

namespace zaririrovi {

namespace {

// Whether the page's string storage could take the record's strings right now.
bool stringsFit(Page& page, const CursorHyperlink& link) noexcept {
    // Finds out by trial: the strings are really allocated, the second while the first is still
    // held, so both must fit together. Whatever was obtained is then freed again.
    const uint64_t lengths[] = {link.uriLength, link.explicitIdLength};
    uint32_t offsets[2] = {};
    size_t taken = 0;
    bool fit = true;
    for (uint64_t length : lengths) {
        if (length == 0) {
            continue;
        }
        Result<uint32_t> offset = page.allocateString(length);
        if (!offset) {
            fit = false;
            break;
        }
        offsets[taken++] = *offset;
    }
    // offsets has no slot for an empty string, so j advances apart from i. With lengths 0 and 5,
    // offsets[0] belongs to lengths[1] and is freed with length 5.
    for (size_t i = 0, j = 0; i < 2 && j < taken; ++i) {
        if (lengths[i] != 0) {
            page.freeString(offsets[j++], lengths[i]);
        }
    }
    return fit;
}

}  // namespace

Result<PageNode*> Screen::growCursorPage(PageNode* node, CapacityAdjustment adjustment) noexcept {
    // Compared before the growth, while node still names the page the cursor may be on.
    const bool cursorPage = cursor_.pin->node == node;
    Result<PageNode*> grown = pages_.increaseCapacity(node, adjustment);
    if (grown && cursorPage) {
        cursorPageReplaced();
    }
    return grown;
}

Status Screen::insertCursorHyperlink(const HyperlinkSpec& spec) noexcept {
    CursorHyperlink* record = CursorHyperlink::create(general_, spec);
    if (record == nullptr) {
        return CoreError::outOfMemory;
    }
    // The previous link ends only once the new record exists, so a failed create leaves it in
    // place. A failure further down leaves the cursor with no link.
    endHyperlink();
    Page& page = cursor_.pin->node->access();
    Result<StoredHyperlink> stored = page.storeHyperlinkStrings(record->spec());
    if (!stored) {
        CursorHyperlink::destroy(general_, record);
        return CoreError::stringsOutOfMemory;
    }
    Result<uint16_t> id = page.addHyperlink(*stored);
    if (!id) {
        // The strings are stored but no set entry took them over, so they are given back here;
        // otherwise each retry by startHyperlink would use up more string storage.
        HyperlinkSetContext{page.memory, page.stringAlloc}.deleted(*stored);
        CursorHyperlink::destroy(general_, record);
        return id.error();
    }
    cursor_.hyperlink = record;
    cursor_.hyperlinkId = *id;
    return Status::success();
}

Status Screen::startHyperlink(std::string_view uri,
                              std::optional<std::string_view> explicitId) noexcept {
    HyperlinkSpec spec;
    spec.uri = uri;
    if (explicitId) {
        spec.idKind = HyperlinkIdKind::explicit_;
        spec.explicitId = *explicitId;
    } else {
        spec.idKind = HyperlinkIdKind::implicit;
        spec.implicitId = cursor_.nextImplicitHyperlinkId++;
    }
    Status result;
    // Each turn registers the link or replaces the page according to what ran out, then tries
    // again with the same spec and so the same implicit number. Only outOfMemory or a failed
    // growth ends it without a link, since a new page cannot cure the former.
    for (;;) {
        result = insertCursorHyperlink(spec);
        if (result.ok() || result.error() == CoreError::outOfMemory) {
            break;
        }
        CapacityAdjustment adjustment = CapacityAdjustment::strings;
        if (result.error() == CoreError::hyperlinkSetOutOfMemory) {
            adjustment = CapacityAdjustment::hyperlinkSet;
        } else if (result.error() == CoreError::hyperlinkSetNeedsRehash) {
            adjustment = CapacityAdjustment::none;
        }
        Result<PageNode*> grown = growCursorPage(cursor_.pin->node, adjustment);
        if (!grown) {
            result = grown.error();
            break;
        }
    }
    if (!result.ok() && !explicitId) {
        // The number taken above goes back, so a failed start leaves no gap in the implicit ids.
        --cursor_.nextImplicitHyperlinkId;
    }
    return result;
}

void Screen::endHyperlink() noexcept {
    if (cursor_.hyperlinkId != 0) {
        // The id has meaning only in the page the pin is on, so the reference must be released
        // before the cursor moves to another page.
        cursor_.pin->node->access().releaseHyperlink(cursor_.hyperlinkId);
    }
    CursorHyperlink::destroy(general_, cursor_.hyperlink);
    cursor_.hyperlink = nullptr;
    cursor_.hyperlinkId = 0;
}

Status Screen::cursorSetHyperlink() noexcept {
    while (cursor_.hyperlinkId != 0) {
        Page& page = cursor_.pin->node->access();
        // Read afresh on each turn, as a growth may register the link under another id. Should it
        // be 0 by then, the loop ends with success and the cell gets no link.
        const uint16_t id = cursor_.hyperlinkId;
        // This reference is for the cell, besides the one the cursor holds. It is taken before the
        // cell is linked and dropped again if that fails.
        page.useHyperlink(id);
        if (page.setHyperlink(*cursor_.row, *cursor_.cell, id).ok()) {
            return Status::success();
        }
        page.releaseHyperlink(id);
        // The map is full. The clone must also be able to take the cursor's link again.
        if (cursor_.hyperlink != nullptr) {
            while (!stringsFit(cursor_.pin->node->access(), *cursor_.hyperlink)) {
                Result<PageNode*> grown =
                    growCursorPage(cursor_.pin->node, CapacityAdjustment::strings);
                if (!grown) {
                    return grown.error();
                }
            }
        }
        Result<PageNode*> grown =
            growCursorPage(cursor_.pin->node, CapacityAdjustment::hyperlinkMap);
        if (!grown) {
            return grown.error();
        }
    }
    return Status::success();
}

}  // namespace zaririrovi
