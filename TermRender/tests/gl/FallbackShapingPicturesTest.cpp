// Text the terminal's font lacks, as a person sees it: combining marks over their base, overlay
// marks, and words of scripts with conjuncts and reordered vowel signs, drawn by OpenGL and by the
// CPU first frame, against a reference that HarfBuzz and FreeType draw directly from the same font
// file.
#include <QOpenGLFramebufferObject>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TermFrame/frame/FrameSource.h"
#include "TermRender/fonts/SystemFonts.h"
#include "TermRender/gl/RenderContext.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "TermRender/shaping/TextShaper.h"
#include "TermRender/support/Utf16.h"
#include "TermRender/tests/gl/GLFixture.h"
#include "TermRender/tests/support/Pictures.h"

namespace TermRender {
namespace {

using namespace TermRender::Testing;

constexpr Float2 padding{8, 6};
constexpr double pointSize = 22;
constexpr std::uint16_t gridColumns = 12;
constexpr std::uint16_t firstColumn = 1;
constexpr TermEngine::RGB white{255, 255, 255};
constexpr TermEngine::RGB black{0, 0, 0};

// One line of text as the terminal's cells hold it: a grapheme cluster per cell. A word of a
// flowing script is drawn as the shaper lays it out from its first cell; other text a cluster
// per cell.
struct Case {
    const char* name;
    std::vector<std::u32string> cells;
    bool flows;
};

const Case cases[] = {
    {"marks", {U"Z\u0351\u0352\u0353"}, false},
    {"overlay", {U"a\u0336", U"b\u0336", U"c\u0336"}, false},
    {"devanagari", {U"\u0928", U"\u092E", U"\u0938\u094D", U"\u0924\u0947"}, true},  // नमस्ते
    {"devanagari-prebase", {U"\u0915\u093F", U"\u0924\u093E", U"\u092C"}, true},     // किताब
    {"bengali", {U"\u09AC\u09BE\u0982", U"\u09B2\u09BE"}, true},                      // বাংলা
    {"tamil", {U"\u0BA4", U"\u0BAE\u0BBF", U"\u0BB4\u0BCD"}, true},                   // தமிழ்
};

// A frame of one row: the cells from firstColumn, white on black, no cursor.
class CellsFrameSource final : public TermEngine::FrameSource {
  public:
    explicit CellsFrameSource(const std::vector<std::u32string>& cells) : cells_(cells) {}
    bool visitFrame(TermEngine::FrameVisitor& visitor, bool) override {
        TermEngine::FrameHeader header;
        header.cols = gridColumns;
        header.rows = 1;
        header.background = black;
        header.foreground = white;
        visitor.beginFrame(header);
        if (visitor.beginRow(0, true)) {
            const TermEngine::RowDescriptor row{0, false, true, false};
            for (std::size_t i = 0; i < cells_.size(); ++i) {
                const std::u32string& cell = cells_[i];
                visitor.visitCell(static_cast<std::uint16_t>(firstColumn + i), row,
                                  reinterpret_cast<const std::uint32_t*>(cell.data()), cell.size(),
                                  white, std::nullopt, {}, std::nullopt);
            }
        }
        visitor.endFrame();
        return true;
    }

  private:
    std::vector<std::u32string> cells_;
};

// Draws the cells as HarfBuzz shapes their text in `face` and FreeType rasterises it, on the
// atlas's baseline: a flowing word from its first cell with the shaper's advances, other text
// with each of the shaper's clusters at the cell of its first character.
QImage referenceImage(const Case& c, const FontSource& source, double pixelSize,
                      const GlyphAtlas::Metrics& m, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return image;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(source.data->data()),
                           static_cast<FT_Long>(source.data->size()),
                           static_cast<FT_Long>(source.faceIndex), &face) == 0 &&
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72) ==
            0) {
        std::u32string text;
        std::vector<int> cellOf;  // per character of text
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            text += c.cells[i];
            cellOf.insert(cellOf.end(), c.cells[i].size(), static_cast<int>(i));
        }
        hb_font_t* font = hb_ft_font_create_referenced(face);
        hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                            static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        const float baseline = padding.y + m.ascent;
        hb_position_t pen = 0;
        hb_position_t clusterPen = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (!c.flows && (i == 0 || infos[i].cluster != infos[i - 1].cluster)) clusterPen = pen;
            const int cell = c.flows ? 0 : cellOf.at(infos[i].cluster);
            const float x = padding.x + static_cast<float>(firstColumn + cell) * m.cellWidth +
                            std::round((pen - clusterPen + positions[i].x_offset) / 64.0f);
            const float y = baseline - std::round(positions[i].y_offset / 64.0f);
            pen += positions[i].x_advance;
            if (infos[i].codepoint == 0 ||
                FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
                    0 ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
                continue;
            }
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            const int left = static_cast<int>(x) + face->glyph->bitmap_left;
            const int top = static_cast<int>(y) - face->glyph->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    const int px = left + static_cast<int>(column);
                    const int py = top + static_cast<int>(row);
                    if (px < 0 || py < 0 || px >= size.width() || py >= size.height()) continue;
                    const int level = bitmap.buffer[row * bitmap.pitch + column];
                    const int old = qRed(image.pixel(px, py));
                    const int value = std::min(255, old + level);
                    image.setPixel(px, py, qRgb(value, value, value));
                }
            }
        }
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
    } else if (face) {
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return image;
}

// Ink: pixels brighter than half.
bool ink(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           qGray(image.pixel(x, y)) > 127;
}

// The ink pixels of `a` with no ink of `b` within a pixel, and a's ink in all.
std::pair<int, int> strayInk(const QImage& a, const QImage& b) {
    int stray = 0;
    int total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!ink(a, x, y)) continue;
            ++total;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = ink(b, x + dx, y + dy);
            if (!near) ++stray;
        }
    }
    return {stray, total};
}

class FallbackShapingPicturesTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(RenderContext::shared());
        renderer_ = TerminalRenderer::make(pointSize, 1);
        ASSERT_TRUE(renderer_);
        renderer_->setPadding(padding);
    }
    void TearDown() override {
        renderer_.reset();
        GLTest::TearDown();
    }
    std::unique_ptr<TerminalRenderer> renderer_;
};

// A cluster the font lacks is shaped whole in one fallback face, with that face's rules: the
// marks sit over their base, conjuncts join and vowel signs move as the shaper puts them. What
// OpenGL and the CPU draw matches the shaper's own drawing within a pixel.
TEST_F(FallbackShapingPicturesTest, FallbackClustersMatchTheShapersOwnDrawing) {
    const GlyphAtlas::Metrics& m = renderer_->metrics();
    const QSize size(static_cast<int>(2 * padding.x + gridColumns * m.cellWidth),
                     static_cast<int>(2 * padding.y + m.cellHeight));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text;
        for (const auto& cell : c.cells)
            for (char32_t s : cell) Utf16::append(text, s);
        // The face the terminal shapes the text with: one face for the whole text.
        TextShaper shaper(renderer_->atlas()->fonts(), true, SystemFonts::shared());
        const auto glyphs = shaper.shape(text, 0);
        ASSERT_FALSE(glyphs.empty());
        const auto font = glyphs.front().font;
        for (const auto& glyph : glyphs) {
            EXPECT_EQ(glyph.font.get(), font.get()) << "the text was split between faces";
            EXPECT_NE(glyph.glyph, 0u) << "a character no installed face has";
        }
        if (std::string(c.name) != "marks" && std::string(c.name) != "overlay") {
            EXPECT_NE(font.get(), renderer_->atlas()->fonts()[0].get())
                << "the terminal's font has this script: the test shows nothing of fallbacks";
        }

        CellsFrameSource source(c.cells);
        QImage software(size, QImage::Format_RGB32);
        ASSERT_TRUE(renderer_->renderInSoftware(source, software, {}, std::nullopt));
        QOpenGLFramebufferObject target(size);
        ASSERT_EQ(renderer_->render(source, {target.handle(), target.width(), target.height()},
                                    true, {}, std::nullopt),
                  TerminalRenderer::FrameResult::presented);
        const QImage drawn = target.toImage().convertToFormat(QImage::Format_RGB32);
        expectMatches(software, drawn, std::string("shaping-") + c.name);

        const QImage reference = referenceImage(c, font->source(), font->size(), m, size);
        Pictures::write(reference, std::string("shaping-") + c.name + "-shaper");
        const auto [stray, total] = strayInk(drawn, reference);
        const auto [missing, expected] = strayInk(reference, drawn);
        ASSERT_GT(expected, 20) << "the reference drew nothing";
        EXPECT_LE(stray, total / 25) << "ink where the shaper draws none";
        EXPECT_LE(missing, expected / 25) << "the shaper's ink not drawn";
    }
}

// Combining and overlay marks sit over the letter of their cell, whichever way a face draws them
// (zero-width marks placed by the shaper, marks as wide as a cell meant to be drawn over the
// letter): no ink in the cells before or after the text.
TEST_F(FallbackShapingPicturesTest, MarksStayOverTheirLettersInEveryFace) {
    const std::vector<std::u32string> texts[] = {
        {U"a\u0336", U"b\u0336", U"c\u0336"},
        {U"Z\u0351\u0352\u0353"},
        {U"q\u0301", U"e\u0301", U"x\u0308"},
    };
    for (const std::optional<std::string>& family :
         {std::optional<std::string>(), std::optional<std::string>("DejaVu Sans Mono")}) {
        SCOPED_TRACE(family.value_or("the terminal's own font"));
        TerminalRenderer renderer(family, true, RenderContext::shared(), pointSize, 1);
        renderer.setPadding(padding);
        const GlyphAtlas::Metrics& m = renderer.metrics();
        const QSize size(static_cast<int>(2 * padding.x + gridColumns * m.cellWidth),
                         static_cast<int>(2 * padding.y + m.cellHeight));
        int picture = 0;
        for (const auto& cells : texts) {
            CellsFrameSource source(cells);
            QImage image(size, QImage::Format_RGB32);
            ASSERT_TRUE(renderer.renderInSoftware(source, image, {}, std::nullopt));
            Pictures::write(image, "marks-" + std::string(family ? "dejavu-" : "own-") +
                                       std::to_string(picture++));
            const float left = padding.x + firstColumn * m.cellWidth;
            const float right = left + static_cast<float>(cells.size()) * m.cellWidth;
            constexpr float slack = 2;  // smoothed edges and strokes that reach a little over
            std::vector<int> inkPerCell(cells.size(), 0);
            int outside = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (!ink(image, x, y)) continue;
                    if (x < left - slack || x >= right + slack) {
                        ++outside;
                    } else if (x >= left && x < right) {
                        ++inkPerCell[static_cast<std::size_t>((x - left) / m.cellWidth)];
                    }
                }
            }
            EXPECT_EQ(outside, 0) << "ink outside the text's cells";
            for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_GT(inkPerCell[i], 0) << i;
        }
    }
}

// A character no installed face has draws nothing in its cell, marks on it included: no
// placeholder boxes from another face, no glyph of the wrong character.
TEST_F(FallbackShapingPicturesTest, CharactersNoFaceHasDrawNothing) {
    const GlyphAtlas::Metrics& m = renderer_->metrics();
    const QSize size(static_cast<int>(2 * padding.x + gridColumns * m.cellWidth),
                     static_cast<int>(2 * padding.y + m.cellHeight));
    CellsFrameSource source({U"\U0010FFFD", U"\U0010FFFD\u0301", U"\U000E01EF"});
    QImage software(size, QImage::Format_RGB32);
    ASSERT_TRUE(renderer_->renderInSoftware(source, software, {}, std::nullopt));
    Pictures::write(software, "shaping-missing");
    // The combining acute may be drawn by a face that has it, over its cell; nothing else is.
    const float markLeft = padding.x + (firstColumn + 1) * m.cellWidth - m.cellWidth;
    const float markRight = padding.x + (firstColumn + 2) * m.cellWidth + m.cellWidth;
    int stray = 0;
    for (int y = 0; y < software.height(); ++y) {
        for (int x = 0; x < software.width(); ++x) {
            if ((x < markLeft || x >= markRight) && ink(software, x, y)) ++stray;
        }
    }
    EXPECT_EQ(stray, 0);
}

}  // namespace
}  // namespace TermRender
