#pragma once

#include "base/Allocator.h"
#include "base/ByteReader.h"
#include "base/CoreError.h"
#include "osc/OscColor.h"
#include "snapshot/PayloadBuffer.h"
#include "terminal/DynamicColor.h"
#include "terminal/DynamicPalette.h"

namespace zaririrovi {

// The colour values of the terminal record.
//   RGB: three bytes red, green, blue.
//   Dynamic colour, 8 bytes: the default, then the override, each a presence byte (1 present;
//   any other value reads as absent) and an RGB value (zeros when absent).
//   Palette: the 256 default entries as RGB; a 32-byte mask of the entries a program changed
//   (bit i % 8 of byte i / 8); the current value of every changed entry, in ascending order.
struct SnapshotColors {
    static constexpr size_t overrideMaskSize = 32;

    static Result<ColorRgb> readRgb(ByteReader& reader) noexcept;
    static Result<DynamicColor> readDynamicColor(ByteReader& reader) noexcept;
    // Rebuilds a palette: the default table installed with changeDefault, then the changed
    // entries. The reader's errors and OutOfMemory pass through.
    static Status readPalette(ByteReader& reader, Allocator& allocator,
                              DynamicPalette& palette) noexcept;

    static Status writeRgb(PayloadBuffer& out, ColorRgb color) noexcept;
    static Status writeDynamicColor(PayloadBuffer& out, const DynamicColor& color) noexcept;
    // InvalidPalette when an entry not marked as changed differs from its default (a reader
    // would lose it).
    static Status writePalette(PayloadBuffer& out, const DynamicPalette& palette) noexcept;
};

}  // namespace zaririrovi
