// The page check tests run after changing a screen.
#pragma once

#include <gtest/gtest.h>

#include "screen/Screen.h"

namespace zaririrovi::testing {

// Every page of the screen's list passes its integrity check, the cursor's style and hyperlink
// references counted on the cursor's page.
inline void expectScreenPagesIntact(Screen& s) {
    for (PageNode* node = s.pages().first(); node != nullptr; node = node->next) {
        PageOutsideReferences outside;
        if (node == s.cursor().pin->node) {
            outside.cursorStyleId = s.cursor().styleId;
            outside.cursorHyperlinkId = s.cursor().hyperlinkId;
        }
        EXPECT_EQ(node->access().verifyIntegrity(outside), Status::success());
    }
}

}  // namespace zaririrovi::testing
