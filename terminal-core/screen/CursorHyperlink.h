#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/Allocator.h"
#include "page/Page.h"

namespace zaririrovi {

// The hyperlink the cursor is writing (OSC 8): owned copies of its URI and explicit id, or the
// implicit number the screen gave it. It outlives page replacements, so that the link can be
// registered again in whatever page the cursor lands on.
struct CursorHyperlink {
    HyperlinkIdKind idKind = HyperlinkIdKind::implicit;
    uint32_t implicitId = 0;
    char* uri = nullptr;
    size_t uriLength = 0;
    char* explicitId = nullptr;
    size_t explicitIdLength = 0;

    // The link as a page interns it; the views point into this record.
    HyperlinkSpec spec() const noexcept;

    // A record holding copies of spec's strings; null when memory runs out.
    static CursorHyperlink* create(Allocator& allocator, const HyperlinkSpec& spec) noexcept;
    // Frees record and its strings (nothing for null).
    static void destroy(Allocator& allocator, CursorHyperlink* record) noexcept;
};

}  // namespace zaririrovi
