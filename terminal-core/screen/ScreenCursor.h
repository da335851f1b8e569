#pragma once

#include <cstdint>

#include "page-list/Pin.h"
#include "page/Cell.h"
#include "page/Row.h"
#include "page/Style.h"
#include "screen/Charset.h"
#include "screen/CursorShape.h"

namespace zaririrovi {

struct CursorHyperlink;

// The cursor of a screen: a position in the active area and a cache of where it points in the
// page list. pin is a tracked pin on the cursor's row; row and cell point into that pin's page
// and are refreshed by every operation that may move the page. styleId is the cursor style's id
// in the pin's page (0 for the default style); while non-zero the cursor holds one reference.
// hyperlink is the link being written, owned by the screen; hyperlinkId is its id in the pin's
// page, with one reference held while non-zero.
struct ScreenCursor {
    Style style;
    CursorHyperlink* hyperlink = nullptr;
    Pin* pin = nullptr;
    Row* row = nullptr;
    Cell* cell = nullptr;
    uint32_t nextImplicitHyperlinkId = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t styleId = 0;
    uint16_t hyperlinkId = 0;
    CursorShape shape = CursorShape::block;
    bool pendingWrap = false;
    bool protectedCells = false;
    SemanticContent semanticContent = SemanticContent::output;
    bool semanticEndsAtLine = false;

    // The cell a print starts from: the cursor's style, protection and semantic content.
    Cell printedCell() const noexcept {
        Cell word;
        word.set_style_id(styleId);
        word.set_protected(protectedCells);
        word.set_semantic_content(semanticContent);
        return word;
    }
};

// What DECSC keeps.
struct SavedCursor {
    Style style;
    CharsetState charsets;
    uint16_t x = 0;
    uint16_t y = 0;
    bool pendingWrap = false;
    bool protectedCells = false;
    bool origin = false;
};

}  // namespace zaririrovi
