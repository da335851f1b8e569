/*
 * Makes and frees the heap record of the cursor's link and lends views into it. The record does
 * not remember its allocator, so destroy needs the one given to create. A failed create unwinds
 * through destroy, which copes with a half-filled record because its pointers and lengths start at
 * null and zero.
 */
#include "screen/CursorHyperlink.h"

#include <cstring>
#include <new>

namespace zaririrovi {

namespace {

// A heap copy of text; empty text needs no block. False when memory runs out.
bool copyText(Allocator& allocator, std::string_view text, char*& out, size_t& length) noexcept {
    out = nullptr;
    length = text.size();
    if (text.empty()) {
        return true;
    }
    out = allocator.allocateArray<char>(text.size());
    if (out == nullptr) {
        // The length goes back to 0 with the null pointer, so that destroy does not pass a size
        // for a block that was not obtained.
        length = 0;
        return false;
    }
    std::memcpy(out, text.data(), text.size());
    return true;
}

}  // namespace

HyperlinkSpec CursorHyperlink::spec() const noexcept {
    HyperlinkSpec spec;
    spec.uri = std::string_view(uri, uriLength);
    spec.idKind = idKind;
    spec.explicitId = std::string_view(explicitId, explicitIdLength);
    spec.implicitId = implicitId;
    return spec;
}

CursorHyperlink* CursorHyperlink::create(Allocator& allocator, const HyperlinkSpec& spec) noexcept {
    void* memory = allocator.allocate(sizeof(CursorHyperlink), alignof(CursorHyperlink));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* record = new (memory) CursorHyperlink{};
    record->idKind = spec.idKind;
    // Only the half that idKind selects is filled: an explicit link stores 0 here, and an implicit
    // one skips the second copy below.
    record->implicitId = spec.idKind == HyperlinkIdKind::implicit ? spec.implicitId : 0;
    const bool copied =
        copyText(allocator, spec.uri, record->uri, record->uriLength) &&
        (spec.idKind == HyperlinkIdKind::implicit ||
         copyText(allocator, spec.explicitId, record->explicitId, record->explicitIdLength));
    if (!copied) {
        destroy(allocator, record);
        return nullptr;
    }
    return record;
}

void CursorHyperlink::destroy(Allocator& allocator, CursorHyperlink* record) noexcept {
    if (record == nullptr) {
        return;
    }
    // The strings go first, because their pointers and sizes live in the record itself.
    allocator.deallocateArray(record->uri, record->uriLength);
    allocator.deallocateArray(record->explicitId, record->explicitIdLength);
    record->~CursorHyperlink();
    allocator.deallocate(record, sizeof(CursorHyperlink), alignof(CursorHyperlink));
}

}  // namespace zaririrovi
