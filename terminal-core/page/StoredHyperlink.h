#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "page/BitmapAllocator.h"

namespace zaririrovi {

// Bytes kept in a page's string storage: their length and offset from the memory base.
struct PageString {
    uint64_t length = 0;
    uint32_t offset = 0;

    std::string_view view(const std::byte* base) const noexcept {
        return {reinterpret_cast<const char*>(base + offset), static_cast<size_t>(length)};
    }
};

enum class HyperlinkIdKind : uint8_t { explicit_ = 0, implicit = 1 };

// A hyperlink as a page keeps it in its hyperlink set: its id (an explicit id string, or an
// implicit number the terminal made up) and its URI, the strings in the page's string storage.
struct StoredHyperlink {
    HyperlinkIdKind idKind = HyperlinkIdKind::explicit_;
    uint32_t implicitId = 0;
    PageString explicitId;
    PageString uri;
};
static_assert(sizeof(StoredHyperlink) == 40);

// How the page's hyperlink set hashes, compares and frees its values.
struct HyperlinkSetContext {
    std::byte* base;
    StringAllocator& strings;

    // Wyhash (seed 0) over: the tag byte (0 explicit, 1 implicit); the implicit number as u32,
    // or the explicit id bytes and their length as u64; the URI bytes and their length as u64;
    // numbers little-endian.
    uint64_t hash(const StoredHyperlink& link) const noexcept;
    bool equal(const StoredHyperlink& a, const StoredHyperlink& b) const noexcept;
    // Frees the link's strings.
    void deleted(const StoredHyperlink& link) noexcept;
};

}  // namespace zaririrovi
