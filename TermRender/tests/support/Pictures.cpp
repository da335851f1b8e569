/*
 * Saves test images as PNG files in the build's output folder, creating it when needed. For an
 * atlas, each texture is cropped to the rows its packer has used.
 */
#include "TermRender/tests/support/Pictures.h"

#include <QPainter>
#include <algorithm>

#include "TermRender/atlas/GlyphAtlas.h"

namespace TermRender::Pictures {

std::filesystem::path folder() {
    std::filesystem::path path(OMBRY_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(path);
    return path;
}

std::filesystem::path write(const QImage& image, const std::string& name) {
    const auto path = folder() / (name + ".png");
    image.save(QString::fromStdString(path.string()), "PNG");
    return path;
}

namespace {

int usedHeight(const ShelfPacker& packer) {
    // At least one row, as an image of height 0 would be null; at most the texture size, as the
    // shelf's height includes the gap and can pass the bottom.
    return std::clamp(packer.y() + packer.rowHeight(), 1, packer.size());
}

}  // namespace

void writeAtlas(GlyphAtlas& atlas, const std::string& name) {
    const QImage& gray = atlas.grayTexture().image();
    write(gray.copy(0, 0, gray.width(), usedHeight(atlas.grayPacker())), name + "-gray");
    const QImage& color = atlas.colorTexture().image();
    QImage shown(color.width(), usedHeight(atlas.colorPacker()), QImage::Format_ARGB32);
    shown.fill(QColor(128, 128, 128));
    {
        // The inner scope ends the painter before the image is written.
        QPainter painter(&shown);
        painter.drawImage(0, 0, color);
    }
    write(shown, name + "-color");
}

}  // namespace TermRender::Pictures
