// Resizing a screen: the page list with the cursor, its style and hyperlink and the saved
// cursor carried.
#include "base/CoreLog.h"
#include "page-list/PromptIterator.h"
#include "page/PageContent.h"
#include "screen/CursorHyperlink.h"
#include "screen/Screen.h"

namespace zaririrovi {

Status Screen::resize(uint16_t cols, uint16_t rows, bool reflow, bool anchorCursor,
                      std::optional<PromptRedraw> promptRedraw) noexcept {
    // The saved cursor's cell, tracked so that it follows its text. A saved position outside
    // the screen has no cell and stays as it is.
    Pin* savedPin = nullptr;
    if (savedCursor) {
        if (std::optional<Pin> at =
                pages_.pin(Point{PointTag::active, savedCursor->x, savedCursor->y})) {
            Result<Pin*> tracked = pages_.trackPin(*at);
            if (!tracked) {
                return tracked.error();
            }
            savedPin = *tracked;
        }
    }

    // The resize may replace the cursor's page: the cursor lets go of its style reference for
    // the time being and registers the style again in whatever page it ends on. (Holding an
    // extra reference on the old page instead would leak it whenever the page survives under a
    // new serial number, as the height trim renumbers it.)
    const Style style = cursor_.style;
    cursor_.style = Style{};
    (void)applyCursorStyle();  // only drops the cursor's reference: the default needs no room
    // The same for the hyperlink: its record is kept aside and the link started again after.
    CursorHyperlink* link = cursor_.hyperlink;
    if (cursor_.hyperlinkId != 0) {
        cursor_.pin->node->access().releaseHyperlink(cursor_.hyperlinkId);
    }
    cursor_.hyperlink = nullptr;
    cursor_.hyperlinkId = 0;
    auto restoreHyperlink = [&]() noexcept {
        if (link == nullptr) {
            return;
        }
        const HyperlinkSpec spec = link->spec();
        const std::optional<std::string_view> id =
            spec.idKind == HyperlinkIdKind::explicit_ ? std::optional(spec.explicitId)
                                                      : std::nullopt;
        if (Status started = startHyperlink(spec.uri, id); !started) {
            logMessage(LogLevel::error, "screen", "failed to update hyperlink on resize err=",
                       started.error());
        }
        CursorHyperlink::destroy(general_, link);
    };
    auto restoreStyle = [&]() noexcept {
        cursor_.style = style;
        if (Status applied = applyCursorStyle(); !applied) {
            logMessage(LogLevel::error, "screen", "failed to update style on cursor reload err=",
                       applied.error());
            cursor_.style = Style{};
            cursor_.styleId = 0;
        }
    };

    PageListResizeRequest request;
    request.cursor = PageListResizeCursor{cursor_.pin, cursor_.x, cursor_.y};
    request.cols = cols;
    request.rows = rows;
    request.reflow = reflow;
    request.anchorCursor = anchorCursor;
    const Status resized = pages_.resize(request);
    if (!resized) {
        cursor_.pin->garbage = false;
        cursorReload();
        restoreStyle();
        restoreHyperlink();
        if (savedPin != nullptr) {
            pages_.untrackPin(savedPin);
        }
        return resized;
    }

    imagesMoved();
    if (noScrollback) {
        pages_.eraseHistory();
    }
    cursorReload();
    cursor_.pin->garbage = false;
    if (cursor_.pendingWrap && cursor_.x + 1 < this->cols()) {
        // The screen got wider: the wrap that was pending is no longer due.
        cursor_.pendingWrap = false;
        cursorAbsolute(static_cast<uint16_t>(cursor_.x + 1), cursor_.y);
    }
    if (promptRedraw) {
        clearPromptForResize(*promptRedraw);
    }
    restoreStyle();

    if (savedPin != nullptr) {
        const std::optional<Point> at = pages_.pointFromPin(PointTag::active, *savedPin);
        SavedCursor& saved = *savedCursor;
        if (at) {
            saved.x = savedPin->x;
            saved.y = static_cast<uint16_t>(at->y);
            if (saved.pendingWrap && saved.x + 1 < this->cols()) {
                saved.pendingWrap = false;
                saved.x += 1;
            }
        } else {
            // Its row went into the scrollback.
            saved.x = 0;
            saved.y = 0;
            saved.pendingWrap = false;
        }
        pages_.untrackPin(savedPin);
    }
    restoreHyperlink();
    return Status::success();
}

void Screen::clearPromptForResize(PromptRedraw mode) noexcept {
    if (mode == PromptRedraw::none || cursor_.semanticContent == SemanticContent::output) {
        return;
    }
    const Pin cursorPin = *cursor_.pin;
    auto clearRow = [this](const Pin& row) noexcept {
        Page& page = row.node->access();
        zaririrovi::clearCells(page, row.y, 0, cols());
        page.row(row.y).set_dirty(true);
    };
    if (mode != PromptRedraw::full) {
        clearRow(cursorPin);
        return;
    }
    PromptIterator prompts(cursorPin, WalkDirection::up);
    const std::optional<Pin> start = prompts.next();
    if (!start) {
        logMessage(LogLevel::warning, "screen",
                   "cursor on prompt line but promptIterator found no prompt");
        return;
    }
    for (Pin row = *start;;) {
        clearRow(row);
        if (row.node == cursorPin.node && row.y == cursorPin.y) {
            break;
        }
        const Pin::Down below = row.down(1);
        if (below.overflow != 0) {
            break;
        }
        row = below.pin;
    }
}

}  // namespace zaririrovi
