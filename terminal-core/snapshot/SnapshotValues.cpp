/*
 * Encodes styles and hyperlinks for the snapshot. A style is rebuilt from its meaningful parts
 * before it is encoded, and a hyperlink is fully checked and measured before a single reservation,
 * then written through one moving pointer and committed as a whole.
 */
#include "snapshot/SnapshotValues.h"

#include <cstring>

namespace zaririrovi {

namespace {

// Rebuilds the colour from just the parts its kind uses, so leftover data in the unused parts
// cannot reach the encoded bytes. Kinds other than none and palette are taken as RGB.
StyleColor normalised(StyleColor color) {
    switch (color.kind()) {
        case ColorKind::none:
            return StyleColor::none();
        case ColorKind::palette:
            return StyleColor::palette(color.palette_index());
        default:
            return StyleColor::rgb(color.red(), color.green(), color.blue());
    }
}

}  // namespace

StoredStyle::Bytes SnapshotValues::encodeStyle(const Style& style) noexcept {
    // Only what is copied here gets saved, so a property added to Style must be added to this list
    // too.
    Style clean;
    clean.set_fg_color(normalised(style.fg_color()));
    clean.set_bg_color(normalised(style.bg_color()));
    clean.set_underline_color(normalised(style.underline_color()));
    clean.set_flags(style.flags());
    clean.set_underline(style.underline());
    return StoredStyle::encode(clean);
}

Status SnapshotValues::writeStyle(PayloadBuffer& out, const Style& style) noexcept {
    return out.append(encodeStyle(style));
}

Status SnapshotValues::writeHyperlink(PayloadBuffer& out, const HyperlinkSpec& link) noexcept {
    const bool implicit = link.idKind == HyperlinkIdKind::implicit;
    if (link.uri.empty()) {
        return CoreError::invalidUri;
    }
    if (link.uri.size() > maxStringLength) {
        return CoreError::stringTooLong;
    }
    if (!implicit && link.explicitId.empty()) {
        return CoreError::invalidExplicitId;
    }
    if (!implicit && link.explicitId.size() > maxStringLength) {
        return CoreError::stringTooLong;
    }
    const size_t idBytes = implicit ? 0 : link.explicitId.size();
    // The first 4 is the id number or the id length, depending on the kind. A 10-byte URI needs 1
    // + 4 + 2 + 4 + 10 = 21 bytes with a 2-byte explicit id, and 19 with an implicit one.
    if (Status room = out.reserve(1 + 4 + idBytes + 4 + link.uri.size()); !room) {
        return room;
    }
    std::byte* p = out.tail();
    *p++ = std::byte{implicit ? implicitIdKind : explicitIdKind};
    if (implicit) {
        p = le::store(p, link.implicitId);
    } else {
        // The length checks above keep this cast, and the one for the URI, from losing high bits.
        p = le::store(p, static_cast<uint32_t>(idBytes));
        std::memcpy(p, link.explicitId.data(), idBytes);
        p += idBytes;
    }
    p = le::store(p, static_cast<uint32_t>(link.uri.size()));
    std::memcpy(p, link.uri.data(), link.uri.size());
    p += link.uri.size();
    out.commit(static_cast<size_t>(p - out.tail()));
    return Status::success();
}

}  // namespace zaririrovi
