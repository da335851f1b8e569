#include "TermRender/pane/FirstFramesAhead.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

#include "TermRender/frame/TextFrameSource.h"
#include "TermRender/gl/RenderContext.h"
#include "TermRender/gl/TerminalRenderer.h"

namespace TermRender {
namespace {

// The screen drawn ahead: a few rows of text, as a shell's first prompt shows.
constexpr std::uint16_t aheadColumns = 40;
constexpr std::uint16_t aheadRows = 4;

}  // namespace

bool drawFirstFramesAhead(const std::shared_ptr<RenderContext>& context, double pointSize,
                          double scale) {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!context || !current) return false;
    try {
        context->program();
        TerminalRenderer renderer(std::nullopt, true, context, pointSize, scale);
        const auto& metrics = renderer.metrics();
        const Float2 padding = renderer.padding();
        const QSize pixels(static_cast<int>(2 * padding.x + aheadColumns * metrics.cellWidth),
                           static_cast<int>(2 * padding.y + aheadRows * metrics.cellHeight));
        // The pane's framebuffer and the read-back of its rows (PaneFramebuffer).
        QOpenGLFramebufferObject framebuffer(pixels);
        const TerminalRenderer::RenderTarget target{framebuffer.handle(), pixels.width(),
                                                    pixels.height()};
        std::vector<std::uint32_t> rows(static_cast<std::size_t>(pixels.width()) *
                                        static_cast<std::size_t>(pixels.height()));
        QOpenGLExtraFunctions& gl = *current->extraFunctions();
        const auto readBack = [&] {
            gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.handle());
            gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
            gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            gl.glReadPixels(0, 0, pixels.width(), pixels.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                            rows.data());
        };
        TextFrameSource screen(aheadColumns, {"$ ", "", "", ""});
        bool drawn = true;
        // The first frame in full, the next (a typed key's echo) redrawing one row under the
        // scissor, and a full one again, which clears a row under the scissor before the whole.
        for (const auto& [prompt, force] :
             {std::pair{"$ ", true}, std::pair{"$ a", false}, std::pair{"$ ab", true}}) {
            screen.setRows({prompt, "", "", ""});
            drawn = drawn && renderer.render(screen, target, force, {}, std::nullopt) ==
                                 TerminalRenderer::FrameResult::presented;
            readBack();
        }
        renderer.releaseGL();
        gl.glFinish();
        return drawn;
    } catch (const RenderContext::Failure&) {
        return false;
    } catch (const GlyphAtlas::Failure&) {
        return false;
    }
}

}  // namespace TermRender
