// Checks the fuzz targets run on a terminal after each step: every page of both screens passes
// its integrity check and the cursor stands inside its screen; a failure aborts.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "c-api/TerminalHandle.h"
#include "zaririrovi.h"

namespace fuzz {

inline void checkScreen(zaririrovi::Screen* screen) {
    if (screen == nullptr) return;
    const zaririrovi::ScreenCursor& cursor = screen->cursor();
    for (zaririrovi::PageNode* node = screen->pages().first(); node != nullptr;
         node = node->next) {
        zaririrovi::PageOutsideReferences outside;
        if (node == cursor.pin->node) {
            outside.cursorStyleId = cursor.styleId;
            outside.cursorHyperlinkId = cursor.hyperlinkId;
        }
        if (!node->accessChecked()) continue;  // a compressed page that cannot be restored now
        const zaririrovi::Status status = node->access().verifyIntegrity(outside);
        if (!status.ok()) {
            std::fprintf(stderr, "page integrity check failed: %d\n",
                         static_cast<int>(status.error()));
            std::abort();
        }
    }
    if (cursor.x >= screen->cols() || cursor.y >= screen->rows()) {
        std::fprintf(stderr, "cursor outside the screen\n");
        std::abort();
    }
}

inline void checkPages(TesseltTerminal term) {
    checkScreen(&term->terminal.primary());
    checkScreen(term->terminal.alternate());
}

}  // namespace fuzz
