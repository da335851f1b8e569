#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "TermRender/fonts/Font.h"

namespace TermRender {

class RendererResources;
class SystemFonts;

// Chooses the four faces (regular, bold, italic, bold italic) of a font configuration: the named
// family when the system has it under that very name, else the resource font when no family is
// named, else the system's monospaced family. A style the family lacks borrows the regular face
// (bold italic borrows bold). Absent only when not even the monospaced family can be opened.
using FontFaces = std::array<std::shared_ptr<Font>, 4>;
std::optional<FontFaces> selectFontFaces(const std::optional<std::string>& family, double pixelSize,
                                         RendererResources& resources, SystemFonts& systemFonts);

}  // namespace TermRender
