/*
 * Hashes, compares and releases hyperlinks whose strings lie in page storage, reached through the
 * context's base. Hashing and comparison consult the same fields, so equal links hash alike; a
 * field added to one must be added to the other.
 */
#include "page/StoredHyperlink.h"

#include "base/Wyhash.h"

namespace zaririrovi {

namespace {

// Shifting makes the bytes independent of host byte order; bytes must not exceed 8, the buffer's
// size.
void updateLittleEndian(Wyhash& hasher, uint64_t value, size_t bytes) {
    std::byte encoded[8];
    for (size_t i = 0; i < bytes; ++i) {
        encoded[i] = static_cast<std::byte>(value >> (8 * i));
    }
    hasher.update(encoded, bytes);
}

void updateString(Wyhash& hasher, std::string_view text) {
    // The length keeps adjacent strings apart: id "ab" with URI "c" feeds different bytes than "a"
    // with "bc".
    hasher.update(text.data(), text.size());
    updateLittleEndian(hasher, text.size(), 8);
}

}  // namespace

uint64_t HyperlinkSetContext::hash(const StoredHyperlink& link) const noexcept {
    Wyhash hasher(0);
    updateLittleEndian(hasher, static_cast<uint8_t>(link.idKind), 1);
    if (link.idKind == HyperlinkIdKind::implicit) {
        updateLittleEndian(hasher, link.implicitId, 4);
    } else {
        updateString(hasher, link.explicitId.view(base));
    }
    updateString(hasher, link.uri.view(base));
    return hasher.final();
}

bool HyperlinkSetContext::equal(const StoredHyperlink& a, const StoredHyperlink& b) const noexcept {
    if (a.idKind != b.idKind) {
        return false;
    }
    if (a.idKind == HyperlinkIdKind::implicit) {
        if (a.implicitId != b.implicitId) {
            return false;
        }
    } else if (a.explicitId.view(base) != b.explicitId.view(base)) {
        return false;
    }
    return a.uri.view(base) == b.uri.view(base);
}

void HyperlinkSetContext::deleted(const StoredHyperlink& link) noexcept {
    // An implicit link is identified by its number, so just its URI is released.
    if (link.idKind == HyperlinkIdKind::explicit_) {
        strings.free(base, link.explicitId.offset, link.explicitId.length);
    }
    strings.free(base, link.uri.offset, link.uri.length);
}

}  // namespace zaririrovi
