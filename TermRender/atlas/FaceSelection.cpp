/*
 * Resolves a font configuration to four faces by trying sources in order. Each source yields
 * either a complete set or nothing, so callers never see a null face. A named family that cannot
 * be opened falls through to the monospaced family and does not try the resource font.
 */
#include "TermRender/atlas/FaceSelection.h"

#include "TermRender/fonts/SystemFonts.h"
#include "TermRender/resources/RendererResources.h"

namespace TermRender {

namespace {

// Null covers both a style that is not found and a file that fails to open; exceptions other than
// Font::Failure still pass through.
std::shared_ptr<Font> openStyle(SystemFonts& fonts, const std::string& family,
                                SystemFonts::Style style, double pixelSize) {
    const auto source = fonts.face(family, style);
    if (!source) {
        return nullptr;
    }
    try {
        return Font::open(*source, pixelSize);
    } catch (const Font::Failure&) {
        return nullptr;
    }
}

std::optional<FontFaces> familyFaces(SystemFonts& fonts, const std::string& family,
                                     double pixelSize) {
    auto regular = openStyle(fonts, family, {}, pixelSize);
    if (!regular) {
        return std::nullopt;
    }
    auto bold = openStyle(fonts, family, {true, false}, pixelSize);
    auto italic = openStyle(fonts, family, {false, true}, pixelSize);
    auto boldItalic = openStyle(fonts, family, {true, true}, pixelSize);
    if (!bold) bold = regular;
    if (!italic) italic = regular;
    // Must follow the bold fallback: with no bold face either, this yields regular instead of
    // null.
    if (!boldItalic) boldItalic = bold;
    return FontFaces{regular, bold, italic, boldItalic};
}

}  // namespace

std::optional<FontFaces> selectFontFaces(const std::optional<std::string>& family, double pixelSize,
                                         RendererResources& resources, SystemFonts& systemFonts) {
    if (family) {
        if (auto faces = familyFaces(systemFonts, *family, pixelSize)) {
            return faces;
        }
    } else if (auto faces = resources.resourceFontFaces(pixelSize)) {
        return *faces;
    }
    const auto monospaced = systemFonts.monospacedFamily();
    return monospaced ? familyFaces(systemFonts, *monospaced, pixelSize) : std::nullopt;
}

}  // namespace TermRender
