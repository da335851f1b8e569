/*
 * Converts the terminal record's colours between values and bytes, the write functions producing
 * the layout that the read functions take back. Reading pulls fixed-size blocks from a ByteReader
 * and returns the first error it meets. Writing reserves the full size, fills the buffer's tail
 * through helpers that return the advanced pointer, and commits once at the end, so a failed call
 * commits nothing. The palette is the one value of varying length: its mask decides how many
 * colours follow.
 */
#include "snapshot/SnapshotColors.h"

#include <array>

namespace zaririrovi {

namespace {

constexpr std::byte present{1};

ColorRgb rgbAt(const std::byte* p) {
    return ColorRgb{static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]),
                    static_cast<uint8_t>(p[2])};
}

std::byte* putRgb(std::byte* p, ColorRgb color) {
    p[0] = std::byte{color.red};
    p[1] = std::byte{color.green};
    p[2] = std::byte{color.blue};
    return p + 3;
}

// An absent colour still takes three RGB bytes after its presence byte, so a pair of optionals
// fills 8 bytes whatever is set.
std::byte* putOptional(std::byte* p, const std::optional<ColorRgb>& color) {
    *p++ = color ? present : std::byte{0};
    return putRgb(p, color.value_or(ColorRgb{}));
}

}  // namespace

Result<ColorRgb> SnapshotColors::readRgb(ByteReader& reader) noexcept {
    std::array<std::byte, 3> bytes{};
    if (Status read = reader.readExact(bytes); !read) {
        return read.error();
    }
    return rgbAt(bytes.data());
}

Result<DynamicColor> SnapshotColors::readDynamicColor(ByteReader& reader) noexcept {
    std::array<std::byte, 8> bytes{};
    if (Status read = reader.readExact(bytes); !read) {
        return read.error();
    }
    DynamicColor color;
    // The default colour sits at bytes 0 to 3 and the override at bytes 4 to 7, each led by its
    // presence byte. The RGB bytes of an absent colour are read but not used.
    if (bytes[0] == present) {
        color.defaultColor = rgbAt(bytes.data() + 1);
    }
    if (bytes[4] == present) {
        color.overrideColor = rgbAt(bytes.data() + 5);
    }
    return color;
}

Status SnapshotColors::readPalette(ByteReader& reader, Allocator& allocator,
                                   DynamicPalette& palette) noexcept {
    std::array<std::byte, 256 * 3> table{};
    if (Status read = reader.readExact(table); !read) {
        return read;
    }
    Palette defaults{};
    for (size_t i = 0; i < defaults.size(); ++i) {
        defaults[i] = rgbAt(table.data() + 3 * i);
    }
    // The defaults are installed before the mask is read, so a failure further down returns with
    // the palette already altered. The caller must not go on using it then.
    if (Status installed = palette.changeDefault(allocator, defaults); !installed) {
        return installed;
    }
    std::array<std::byte, overrideMaskSize> mask{};
    if (Status read = reader.readExact(mask); !read) {
        return read;
    }
    for (size_t i = 0; i < 256; ++i) {
        // Entry 10, for example, is bit 2 of byte 1. A colour is read just for a set bit, so the
        // mask also fixes how many bytes this loop takes from the reader.
        if ((static_cast<uint8_t>(mask[i / 8]) >> (i % 8) & 1) == 0) {
            continue;
        }
        Result<ColorRgb> color = readRgb(reader);
        if (!color) {
            return color.error();
        }
        palette.set(static_cast<uint8_t>(i), *color);
    }
    return Status::success();
}

Status SnapshotColors::writeRgb(PayloadBuffer& out, ColorRgb color) noexcept {
    if (Status room = out.reserve(3); !room) {
        return room;
    }
    putRgb(out.tail(), color);
    out.commit(3);
    return Status::success();
}

Status SnapshotColors::writeDynamicColor(PayloadBuffer& out, const DynamicColor& color) noexcept {
    if (Status room = out.reserve(8); !room) {
        return room;
    }
    putOptional(putOptional(out.tail(), color.defaultColor), color.overrideColor);
    out.commit(8);
    return Status::success();
}

Status SnapshotColors::writePalette(PayloadBuffer& out, const DynamicPalette& palette) noexcept {
    const Palette& defaults = palette.defaults();
    const Palette& current = palette.current();
    // Runs before any room is reserved, so a refused palette leaves the buffer untouched.
    for (size_t i = 0; i < 256; ++i) {
        if (!palette.isChanged(static_cast<uint8_t>(i)) && current[i] != defaults[i]) {
            return CoreError::invalidPalette;
        }
    }
    // With two changed entries this reserves 768 + 32 + 6 = 806 bytes. The count has to agree with
    // isChanged(), because the loop below writes three bytes per changed entry without checking
    // for room.
    const size_t changed = palette.changed().count();
    if (Status room = out.reserve(256 * 3 + overrideMaskSize + 3 * changed); !room) {
        return room;
    }
    std::byte* p = out.tail();
    for (const ColorRgb& color : defaults) {
        p = putRgb(p, color);
    }
    // The mask's place is kept while p moves past it, so one pass can set the bits and append the
    // colours behind them. The bytes are cleared first because the bits are ORed in.
    std::byte* mask = p;
    p += overrideMaskSize;
    for (size_t i = 0; i < overrideMaskSize; ++i) {
        mask[i] = std::byte{0};
    }
    for (size_t i = 0; i < 256; ++i) {
        if (palette.isChanged(static_cast<uint8_t>(i))) {
            mask[i / 8] |= std::byte{static_cast<uint8_t>(1u << (i % 8))};
            p = putRgb(p, current[i]);
        }
    }
    // Relies on tail() still giving the start of the reserved room, as nothing has been committed
    // since.
    out.commit(static_cast<size_t>(p - out.tail()));
    return Status::success();
}

}  // namespace zaririrovi
