// The glyph atlas: drawing glyphs and sprites into bitmaps and placing them in the textures.
#include <QPainter>
#include <cmath>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/sprites/SpriteDrawing.h"
#include "TermRender/sprites/UnderlineSprites.h"

namespace TermRender {

namespace {

constexpr int maximumAttempts = 2;  // a full packer resets the atlas once; then anything fits

}  // namespace

// Returns the face by value, so a later clearing of the cache cannot close it while it is being
// drawn with. The key includes the size, so each fitted size is a separate face.
std::shared_ptr<Font> GlyphAtlas::scaledCopy(const std::shared_ptr<Font>& font, double size) {
    auto key = font->identityKeyAt(size);
    auto known = scaledFonts_.find(key);
    if (known == scaledFonts_.end()) {
        if (scaledFonts_.size() >= scaledFontLimit) {
            scaledFonts_.clear();  // callers hold their own reference to the face they draw with
        }
        known = scaledFonts_.emplace(std::move(key), font->atSize(size)).first;
    }
    return known->second;
}

// Measures, allocates, draws and uploads, in that order. It may reset the atlas on the way, which
// makes the caller's font identifier and earlier entries stale; glyphEntry checks the generation
// for this reason.
GlyphAtlas::Entry GlyphAtlas::rasterize(const std::shared_ptr<Font>& font, std::uint32_t glyph) {
    const Entry empty = Entry::empty();
    for (int attempt = 0; attempt < maximumAttempts; ++attempt) {
        const bool color = font->hasColorGlyphs();
        std::shared_ptr<Font> drawing = font;
        auto bounds = drawing->glyphBounds(glyph);
        // A glyph without finite bounds gets the empty entry before any room is taken.
        if (!bounds || !std::isfinite(bounds->width())) {
            return empty;
        }
        if (color) {
            // Fit the glyph into a box two cells wide and one cell high.
            const double factor = std::min(metrics_.cellHeight / bounds->height(),
                                           2 * metrics_.cellWidth / bounds->width()) *
                                  colorGlyphFill;
            // In a 10 by 20 cell a 40 by 40 glyph gives min(20 / 40, 20 / 40) * 0.92 = 0.46, so it
            // is drawn from a copy at 46% of the size. A factor of 0.97 is within the tolerance
            // and keeps the original face, which saves opening another.
            if (std::abs(factor - 1) > colorGlyphTolerance) {
                drawing = scaledCopy(font, font->size() * factor);
                bounds = drawing->glyphBounds(glyph);
                if (!bounds) {
                    return empty;
                }
            }
        }
        // Pixel bounds with a one-pixel margin, glyph space (y up).
        const int x0 = static_cast<int>(std::floor(bounds->minX)) - 1;
        // With minY -3.2 and maxY 10.5, y0 is -5 and h is 11 + 5 + 1 = 17, so the bitmap spans -5
        // to 12 and its top edge is y0 + h.
        const int y0 = static_cast<int>(std::floor(bounds->minY)) - 1;
        const int w = static_cast<int>(std::ceil(bounds->maxX)) - x0 + 1;
        const int h = static_cast<int>(std::ceil(bounds->maxY)) - y0 + 1;
        // Rejected before allocating: a bitmap that could not fit even an empty texture would
        // otherwise reset the atlas for nothing.
        if (w >= size_ || h >= size_) {
            return empty;
        }
        const auto spot = (color ? colorPacker_ : grayPacker_).allocate(w, h);
        if (!spot) {
            // The next attempt measures and allocates again with empty packers.
            reset();
            continue;
        }
        Entry entry;
        if (color) {
            QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has uninitialised pixels, which would show around the picture.
            canvas.fill(Qt::transparent);
            if (const auto picture = drawing->colorGlyph(glyph)) {
                QPainter painter(&canvas);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                // Flips y: glyph space points up and the image down, so the picture's top lies (y0
                // + h) - maxY below the canvas top. With the bounds above, that is 12 - 10.5 =
                // 1.5.
                painter.drawImage(QRectF(picture->bounds.minX - x0, (y0 + h) - picture->bounds.maxY,
                                         picture->bounds.width(), picture->bounds.height()),
                                  picture->image);
            }
            entry = place(w, h, true, canvas.constBits(), static_cast<int>(canvas.bytesPerLine()),
                          spot);
            // Colour glyphs are centred in the two-cell box instead of sitting on the baseline. A
            // bitmap wider than the box gets a negative offset: 22 pixels over two 10-pixel cells
            // start at -1.
            entry.offset = {std::floor((2 * metrics_.cellWidth - w) * 0.5f),
                            std::floor((metrics_.cellHeight - h) * 0.5f)};
        } else {
            // The buffer is reused between glyphs, so it is zeroed as well as resized.
            coverage_.assign(static_cast<std::size_t>(w) * h, 0);
            drawing->drawCoverage(glyph, x0, y0, coverage_.data(), w, h);
            entry = place(w, h, false, coverage_.data(), w, spot);
            // Converts the top edge from above the baseline to below the cell top: an ascent of 14
            // and a top edge of 12 give 2.
            entry.offset = {static_cast<float>(x0), metrics_.ascent - static_cast<float>(y0 + h)};
        }
        return entry;
    }
    return empty;
}

// Requires a spot that holds a value. The offset is left for the caller to set, since only it
// knows where the bitmap belongs in the cell.
GlyphAtlas::Entry GlyphAtlas::place(int width, int height, bool color, const std::uint8_t* bytes,
                                    int bytesPerRow, std::optional<ShelfPacker::Place> spot) {
    (color ? colorTexture_ : grayTexture_)
        .upload(spot->x, spot->y, width, height, bytes, bytesPerRow);
    const auto s = static_cast<float>(size_);
    Entry entry;
    // Texture coordinates are fractions of the side: in a 2048 texture, a 16-pixel bitmap at x 512
    // runs from 0.25 to 528 / 2048 = 0.2578125.
    entry.uv = {spot->x / s, spot->y / s, (spot->x + width) / s, (spot->y + height) / s};
    entry.size = {static_cast<float>(width), static_cast<float>(height)};
    entry.isColor = color;
    return entry;
}

int GlyphAtlas::spriteThickness() const {
    return metrics_.lineThickness < 2 ? 1 : static_cast<int>(metrics_.lineThickness);
}

std::optional<GlyphAtlas::Entry> GlyphAtlas::drawnEntry(
    int width, int height, const std::function<bool(SpriteCanvas&)>& draw) {
    if (width <= 0 || height <= 0 || width >= size_ || height >= size_) {
        return std::nullopt;
    }
    for (int attempt = 0; attempt < maximumAttempts; ++attempt) {
        SpriteCanvas canvas(width, height, spriteThickness());
        // Drawing comes before allocating, so a refused sprite uses no room. After a reset `draw`
        // runs again on a fresh canvas and must therefore be repeatable.
        if (!draw(canvas)) {
            return std::nullopt;
        }
        const auto spot = grayPacker_.allocate(width, height);
        if (!spot) {
            reset();
            continue;
        }
        const QImage& image = canvas.image();
        // QImage pads its rows to four bytes, so its own row length is passed, not the width.
        return place(width, height, false, image.constBits(),
                     static_cast<int>(image.bytesPerLine()), spot);
    }
    return std::nullopt;
}

// Sprites fill the whole cell, so their offset stays at the cell's top-left corner.
std::optional<GlyphAtlas::Entry> GlyphAtlas::spriteEntry(std::uint32_t codePoint) {
    if (!isSpriteCodePoint(codePoint)) {
        return std::nullopt;
    }
    if (const auto known = sprites_.find(codePoint); known != sprites_.end()) {
        return known->second;
    }
    const auto entry =
        drawnEntry(static_cast<int>(metrics_.cellWidth), static_cast<int>(metrics_.cellHeight),
                   [&](SpriteCanvas& canvas) { return drawSprite(codePoint, canvas); });
    // Stored only after drawnEntry returns, because a reset inside it empties sprites_. Failures
    // are not remembered and are tried again on the next call.
    if (entry) {
        sprites_.emplace(codePoint, *entry);
    }
    return entry;
}

std::optional<GlyphAtlas::Entry> GlyphAtlas::underlineEntry(TermEngine::UnderlineStyle style) {
    const auto index = static_cast<std::size_t>(style);
    // Guards the array against a style value beyond its slots.
    if (index >= underlines_.size()) {
        return std::nullopt;
    }
    if (underlines_[index]) {
        return *underlines_[index];
    }
    const int cellHeight = static_cast<int>(metrics_.cellHeight);
    // The band gives both the bitmap height and its distance from the cell top, so the bitmap
    // covers only the underline's rows.
    const UnderlineBand band =
        underlineBand(style, cellHeight, metrics_.underlineY, spriteThickness());
    auto entry = drawnEntry(static_cast<int>(metrics_.cellWidth), band.height,
                            [&](SpriteCanvas& canvas) { return drawUnderline(style, canvas); });
    if (entry) {
        // Set before the entry is stored, so that later hits carry the same placement.
        entry->offset = {0, static_cast<float>(band.top)};
        underlines_[index] = *entry;
    }
    return entry;
}

}  // namespace TermRender
