#include <QOpenGLFramebufferObject>
#include <string>

#include "TermRender/gl/AtlasTextures.h"
#include "TermRender/gl/RenderContext.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "TermRender/tests/gl/GLFixture.h"
#include "TermSession/tests/render/EngineScenes.h"

namespace TermRender {
namespace {

using namespace TermRender::Testing;
using namespace TermSession::Testing;

constexpr Float2 padding{6, 4};
constexpr std::uint16_t columns = 48;
constexpr std::uint16_t rows = 12;

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

// Pages of distinct letters and symbols in four styles: enough glyphs to fill the GPU copy's
// first rows, so it grows while frames are drawn.
std::vector<std::string> glyphPages() {
    const std::pair<char32_t, char32_t> ranges[] = {
        {0x100, 0x24F}, {0x370, 0x3FF}, {0x400, 0x4FF}, {0x2190, 0x21FF}, {0x2200, 0x22FF}};
    const char* styles[] = {"\x1b[0m", "\x1b[0;1m", "\x1b[0;3m", "\x1b[0;1;3m"};
    std::vector<std::string> pages;
    std::string page;
    int cells = 0;
    for (const char* style : styles)
        for (const auto& [first, last] : ranges)
            for (char32_t c = first; c <= last; ++c) {
                if (cells == 0) page = "\x1b[2J\x1b[H";
                page += style + utf8(c);
                if (++cells == columns * rows - 1) {
                    pages.push_back(page);
                    cells = 0;
                }
            }
    return pages;
}

class AtlasGrowthTest : public GLTest {
  protected:
    // A renderer at the point size with the test's padding, and a target of the test's grid.
    void makeRenderer(double pointSize) {
        ASSERT_TRUE(RenderContext::shared())
            << "the shader sources were not found beside the test program";
        renderer_ = TerminalRenderer::make(pointSize, 1);
        ASSERT_TRUE(renderer_);
        renderer_->setPadding(padding);
        const auto& m = renderer_->metrics();
        size_ = QSize(static_cast<int>(2 * padding.x + columns * m.cellWidth),
                      static_cast<int>(2 * padding.y + rows * m.cellHeight));
        target_ = std::make_unique<QOpenGLFramebufferObject>(size_);
    }
    void TearDown() override {
        target_.reset();
        renderer_.reset();
        GLTest::TearDown();
    }
    TerminalRenderer::FrameResult draw(TermEngine::FrameSource& source) {
        return renderer_->render(source, {target_->handle(), size_.width(), size_.height()},
                                 false, {}, std::nullopt);
    }
    // The frame's picture beside the CPU reference of the screen's bytes.
    void expectFrameShows(const std::string& bytes, const std::string& name) {
        const QImage reference = referenceImage(*renderer_->atlas(), {columns, rows, bytes},
                                                padding, size_.width(), size_.height());
        expectMatches(target_->toImage(), reference, name);
    }

    std::unique_ptr<TerminalRenderer> renderer_;
    QSize size_;
    std::unique_ptr<QOpenGLFramebufferObject> target_;
};

// The GPU copies of the atlas start small and grow as glyphs are added; every frame drawn while
// they grow matches the CPU reference.
TEST_F(AtlasGrowthTest, FramesStayRightWhileTheAtlasCopiesGrow) {
    ASSERT_NO_FATAL_FAILURE(makeRenderer(13));
    auto engine = makeEngine(columns, rows);
    const auto pages = glyphPages();
    ASSERT_GE(pages.size(), 4u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        engine->feedOutputText(pages[i]);
        ASSERT_EQ(draw(*engine), TerminalRenderer::FrameResult::presented) << i;
        expectFrameShows(pages[i], "gl-atlas-growth-" + std::to_string(i));
    }
    EXPECT_GT(renderer_->atlas()->grayTexture().usedRows(), AtlasTextures::minimumRows)
        << "the glyphs never reached past the first rows: nothing grew";
}

// The colour copy holds one row while the atlas has no colour glyph, and grows to hold the first
// one drawn: the frames before and with it match the reference.
TEST_F(AtlasGrowthTest, TheColourCopyHoldsOneRowUntilAColourGlyphIsDrawn) {
    ASSERT_NO_FATAL_FAILURE(makeRenderer(17));  // a size no other test's atlas has
    auto engine = makeEngine(columns, rows);
    const auto atlas = renderer_->atlas();
    const auto colourRowScale = [&] {
        return atlas->withLock([&] { return RenderContext::shared()->bindAtlas(atlas); }).y;
    };
    const struct {
        const char* name;
        std::string bytes;
        bool colour;
    } frames[] = {{"plain", "$ echo hello\r\nhello\r\n$ ", false},
                  {"emoji", "\xf0\x9f\x98\x80 \xf0\x9f\x8c\x8d done", true}};
    std::string shown;
    for (const auto& frame : frames) {
        shown += frame.bytes;
        engine->feedOutputText(frame.bytes);
        ASSERT_EQ(draw(*engine), TerminalRenderer::FrameResult::presented) << frame.name;
        expectFrameShows(shown, std::string("gl-colour-copy-") + frame.name);
        const float scale = colourRowScale();
        if (frame.colour) {
            ASSERT_GT(atlas->colorTexture().usedRows(), 0) << "no colour glyph reached the atlas";
            EXPECT_LE(scale, static_cast<float>(atlas->colorTexture().size()) /
                                 AtlasTextures::minimumRows);
        } else {
            EXPECT_EQ(atlas->colorTexture().usedRows(), 0);
            EXPECT_EQ(scale, static_cast<float>(atlas->colorTexture().size())) << "more than one row";
        }
    }
}

}  // namespace
}  // namespace TermRender
