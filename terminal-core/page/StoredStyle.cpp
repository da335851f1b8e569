/*
 * Converts styles to and from their fixed 16-byte form. Encoding writes the fields straight out,
 * whereas decoding validates every field before it fills a style, and reading from a stream builds
 * on decoding but turns a rejected style into an empty optional.
 */
#include "page/StoredStyle.h"

namespace zaririrovi {

namespace {

void putColor(StoredStyle::Bytes& out, size_t at, StyleColor color) {
    for (size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::byte>(color.raw >> (8 * i));
    }
}

Result<StyleColor> takeColor(const StoredStyle::Bytes& in, size_t at) {
    uint32_t raw = 0;
    for (size_t i = 0; i < 4; ++i) {
        raw |= static_cast<uint32_t>(in[at + i]) << (8 * i);
    }
    StyleColor color{raw};
    // The low byte selects the kind, and the bytes that kind leaves unused must be zero. Palette
    // index 5 is 0x00000501 and passes, since shifting right by 16 gives 0; 0x00010501 is refused.
    switch (static_cast<uint8_t>(raw & 0xFF)) {
        case static_cast<uint8_t>(ColorKind::none):
            return (raw >> 8) == 0 ? Result<StyleColor>(color) : CoreError::invalidColor;
        case static_cast<uint8_t>(ColorKind::palette):
            return (raw >> 16) == 0 ? Result<StyleColor>(color) : CoreError::invalidColor;
        case static_cast<uint8_t>(ColorKind::rgb):
            return color;
        default:
            return CoreError::invalidColorKind;
    }
}

}  // namespace

StoredStyle::Bytes StoredStyle::encode(const Style& style) noexcept {
    // Zero initialisation supplies the reserved bytes 14 and 15, which are not written below and
    // which decode requires to be zero.
    Bytes out{};
    putColor(out, 0, style.fg_color());
    putColor(out, 4, style.bg_color());
    putColor(out, 8, style.underline_color());
    out[12] = static_cast<std::byte>(style.flags());
    out[13] = static_cast<std::byte>(style.underline());
    return out;
}

Result<Style> StoredStyle::decode(const Bytes& bytes) noexcept {
    Style style;
    Result<StyleColor> fg = takeColor(bytes, 0);
    if (!fg) {
        return fg.error();
    }
    Result<StyleColor> bg = takeColor(bytes, 4);
    if (!bg) {
        return bg.error();
    }
    Result<StyleColor> underlineColor = takeColor(bytes, 8);
    if (!underlineColor) {
        return underlineColor.error();
    }
    auto underline = static_cast<uint8_t>(bytes[13]);
    // Must precede the next check so the two errors stay distinct: 8 has a bit outside the
    // underline field and gives invalidFlags, while 6 fits the field but names no underline and
    // gives invalidUnderline.
    if (underline > 7) {
        return CoreError::invalidFlags;
    }
    if (underline > static_cast<uint8_t>(Underline::dashed)) {
        return CoreError::invalidUnderline;
    }
    if (bytes[14] != std::byte{0} || bytes[15] != std::byte{0}) {
        return CoreError::invalidReserved;
    }
    style.set_fg_color(*fg);
    style.set_bg_color(*bg);
    style.set_underline_color(*underlineColor);
    style.set_flags(static_cast<uint8_t>(bytes[12]));
    style.set_underline(static_cast<Underline>(underline));
    return style;
}

Result<std::optional<Style>> StoredStyle::read(ByteReader& reader) noexcept {
    Bytes bytes;
    if (Status read = reader.readExact(bytes); !read) {
        // Keeps endOfStream distinguishable and folds every other failure into readFailed.
        return read.error() == CoreError::endOfStream ? CoreError::endOfStream
                                                      : CoreError::readFailed;
    }
    Result<Style> style = decode(bytes);
    // The specific decode error is dropped here; the caller sees a successful result holding no
    // style.
    if (!style) {
        return std::optional<Style>{};
    }
    return std::optional<Style>(*style);
}

}  // namespace zaririrovi
