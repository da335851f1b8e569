#pragma once

#include <QImage>
#include <filesystem>
#include <string>

namespace TermRender {

class GlyphAtlas;

namespace Pictures {

// The build folder where tests leave pictures for a person to open.
std::filesystem::path folder();
// Writes image as <folder>/<name>.png and answers the path.
std::filesystem::path write(const QImage& image, const std::string& name);
// Writes the used part of both atlas textures as <name>-gray.png and <name>-color.png (the
// coverage texture as white on black, the colour texture over mid-gray). Call with the atlas
// lock held.
void writeAtlas(GlyphAtlas& atlas, const std::string& name);

}  // namespace Pictures
}  // namespace TermRender
