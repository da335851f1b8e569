/*
 * Exercises the render context against a real OpenGL context: which atlases its cache hands out,
 * which shader folder it reads, how a failed program build is reported, and how atlas writes reach
 * share groups. Every test starts with context_ current on the offscreen surface, and the fixture
 * makes it current again at teardown, so a test may release it or switch to another. The first
 * three tests build render contexts of their own, while the last uses the process-wide one, since
 * that is where the renderers it makes get their atlas.
 */
#include <QOpenGLFramebufferObject>
#include <filesystem>
#include <fstream>

#include "TermRender/gl/RenderContext.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "TermRender/tests/frame/ReferenceCompositor.h"
#include "TermRender/tests/gl/GLFixture.h"
#include "TermRender/frame/TextFrameSource.h"

namespace TermRender {
namespace {

using namespace TermRender::Testing;

class RenderContextTest : public GLTest {};

TEST_F(RenderContextTest, AtlasCacheSharesLiveAtlasesOnly) {
    RenderContext context(
        *RenderContext::loadShaderSources(RenderContext::shaderFolderCandidates()));
    auto a = context.atlas(std::nullopt, true, 13, 1);
    EXPECT_EQ(context.atlas(std::nullopt, true, 13, 1), a);
    auto scaled = context.atlas(std::nullopt, true, 13, 2);
    auto plain = context.atlas(std::nullopt, false, 13, 1);
    EXPECT_NE(scaled, a);
    EXPECT_NE(plain, a);
    EXPECT_EQ(context.liveAtlasCount(), 3u);

    // Only a weak pointer is left once a is reset, so expiry shows that the cache holds no strong
    // reference; the live count drops from 3 to 2.
    std::weak_ptr<GlyphAtlas> gone = a;
    a.reset();
    EXPECT_TRUE(gone.expired()) << "the cache must not keep an atlas alive";
    EXPECT_EQ(context.liveAtlasCount(), 2u);
    // The key is the same as a's, but that atlas is gone, so a new one is made and the count
    // returns to 3.
    auto again = context.atlas(std::nullopt, true, 13, 1);
    EXPECT_EQ(context.liveAtlasCount(), 3u);
    EXPECT_EQ(again->generation(), 0u);
}

TEST_F(RenderContextTest, ShaderSourcesComeFromTheFirstCompleteFolder) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const auto root =
        std::filesystem::temp_directory_path() / ("ombry-shaders-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "partial");
    std::filesystem::create_directories(root / "complete");
    // This folder has no cell-grid.frag, so it must be passed over as a whole although it comes
    // earlier in the list. Its texts differ from the complete folder's, so a mix of files from
    // both would show.
    std::ofstream(root / "partial" / "quad.vert") << "partial vertex";
    std::ofstream(root / "partial" / "quad.frag") << "partial fragment";
    std::ofstream(root / "complete" / "quad.vert") << "vertex";
    std::ofstream(root / "complete" / "quad.frag") << "fragment";
    std::ofstream(root / "complete" / "cell-grid.frag") << "cell grid";
    const auto sources =
        RenderContext::loadShaderSources({root / "missing", root / "partial", root / "complete"});
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->vertex, "vertex");
    EXPECT_EQ(sources->fragment, "fragment");
    EXPECT_EQ(sources->cellGridFragment, "cell grid");
    EXPECT_FALSE(RenderContext::loadShaderSources({root / "missing", root / "partial"}));
    std::filesystem::remove_all(root);
}

TEST_F(RenderContextTest, ProgramFailuresNameTheirCase) {
    const auto good = *RenderContext::loadShaderSources(RenderContext::shaderFolderCandidates());
    RenderContext working(good);
    EXPECT_NE(working.program(), 0u);
    EXPECT_EQ(working.program(), working.program());

    // Each case breaks one thing: an undeclared name in the vertex stage, a missing semicolon in
    // the fragment stage, then a vertex stage without main.
    const struct {
        std::string vertex, fragment;
        RenderContext::FailureCase expected;
    } cases[] = {
        {"#version 330 core\nvoid main() { gl_Position = undefinedThing; }", good.fragment,
         RenderContext::FailureCase::shaderCompile},
        {good.vertex, "#version 330 core\nout vec4 c; void main() { c = vec4(1) }",
         RenderContext::FailureCase::shaderCompile},
        // Both compile, but the vertex stage has no entry point.
        {"#version 330 core\nvoid helper() {}", good.fragment,
         RenderContext::FailureCase::programLink},
    };
    // A new render context per case means no program built earlier can be returned in place of the
    // failure.
    for (const auto& c : cases) {
        RenderContext broken({c.vertex, c.fragment, good.cellGridFragment});
        try {
            broken.program();
            ADD_FAILURE() << "built a broken program";
        } catch (const RenderContext::Failure& failure) {
            EXPECT_EQ(failure.failureCase(), c.expected);
            EXPECT_FALSE(failure.log().empty());
        }
    }
    // The working context has already built its program, yet without a current context it must
    // throw rather than return that one.
    context_->doneCurrent();
    try {
        working.program();
        ADD_FAILURE() << "built a program without a context";
    } catch (const RenderContext::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), RenderContext::FailureCase::noContext);
    }
}

// Glyphs rasterised while another share group draws still reach this group's textures.
TEST_F(RenderContextTest, EveryShareGroupReceivesEveryAtlasWrite) {
    auto shared = RenderContext::shared();
    // Earlier tests in the same process may have left groups in the shared render context, so
    // later counts are compared with this one.
    const std::size_t groupsBefore = shared->shareGroupCount();
    // One atlas for every renderer below, kept alive across them.
    const auto atlas = shared->atlas(std::nullopt, true, 13, 1);
    constexpr Float2 padding{6, 4};
    constexpr std::uint16_t columns = 30;
    // Both texts fill three rows, but the second needs many glyphs the first lacks, so drawing it
    // writes to the atlas after the first group has its textures.
    const std::vector<std::string> first{"first share group", "", ""};
    const std::vector<std::string> second{"QWXZ jkvy 2468 #@&$ other group", "", ""};
    auto renderAndRead = [&](const std::vector<std::string>& rows) {
        auto renderer = TerminalRenderer::make(13, 1);
        EXPECT_EQ(renderer->atlas(), atlas);
        renderer->setPadding(padding);
        TextFrameSource source(columns, rows);
        const auto& m = renderer->metrics();
        // Framebuffer objects are not shared between contexts, so each call makes one in the
        // context current at that moment. Its size is the cells plus padding on both sides: 12 +
        // 30 cell widths by 8 + 3 cell heights.
        QOpenGLFramebufferObject target(
            static_cast<int>(2 * padding.x + columns * m.cellWidth),
            static_cast<int>(2 * padding.y + rows.size() * m.cellHeight));
        EXPECT_EQ(renderer->render(source, {target.handle(), target.width(), target.height()},
                                   false, {}, std::nullopt),
                  TerminalRenderer::FrameResult::presented);
        return std::pair{target.toImage(), referenceFrame(source, *renderer->atlas(), padding,
                                                          target.width(), target.height())};
    };
    renderAndRead(first);

    auto sibling = makeContext(true);
    ASSERT_TRUE(sibling->makeCurrent(surface_.get()));
    renderAndRead(first);
    EXPECT_LE(shared->shareGroupCount(), groupsBefore + 1)
        << "a context of the same group has its own objects";

    auto stranger = makeContext(false);
    ASSERT_TRUE(stranger->makeCurrent(surface_.get()));
    auto [strangerImage, strangerReference] = renderAndRead(second);
    expectMatches(strangerImage, strangerReference, "gl-group-other");

    // The second text was rasterised while the stranger was current, so this draw finds its glyphs
    // already in the atlas. They show here only if writes are tracked per group; were they marked
    // done after the stranger's upload, this picture would lack them.
    ASSERT_TRUE(context_->makeCurrent(surface_.get()));
    auto [image, reference] = renderAndRead(second);
    expectMatches(image, reference, "gl-group-first");
    EXPECT_GE(shared->shareGroupCount(), 2u);
}

}  // namespace
}  // namespace TermRender
