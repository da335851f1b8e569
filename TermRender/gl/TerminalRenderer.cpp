// The renderer's construction, configuration, frame text and GL resources; the frames
// themselves are in TerminalRendererFrames.cpp.
#include "TermFrame/frame/FrameSource.h"

#include "TermRender/gl/TerminalRenderer.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "TermRender/frame/CellGrid.h"
#include "TermRender/gl/CellGridTexture.h"
#include "TermRender/gl/OffscreenTarget.h"
#include "TermRender/gl/QuadBufferRing.h"
#include "TermRender/gl/RenderContext.h"

namespace TermRender {

// The header repeats the number because it only forward-declares QuadBufferRing; changing one of
// the two alone stops the build.
static_assert(TerminalRenderer::minimumBufferBytes == QuadBufferRing::minimumBytes);

std::unique_ptr<TerminalRenderer> TerminalRenderer::make(double pointSize, double scale) {
    auto context = RenderContext::shared();
    // A missing shared context becomes null here rather than the constructor's exception, but a
    // GlyphAtlas::Failure still reaches the caller.
    if (!context) return nullptr;
    return std::make_unique<TerminalRenderer>(std::nullopt, true, std::move(context), pointSize, scale);
}

TerminalRenderer::TerminalRenderer(std::optional<std::string> family, bool ligatures,
                                   std::shared_ptr<RenderContext> context, double pointSize, double scale)
    : context_(std::move(context)) {
    // Checked before the atlas is asked for, which dereferences the context.
    // RenderContext::shared() is null when the shader sources cannot be read, hence this failure
    // case.
    if (!context_) throw RenderContext::Failure(RenderContext::FailureCase::shadersMissing);
    atlas_ = context_->atlas(family, ligatures, pointSize, scale);
    // Comes after atlas_ is set, since freshFrame() copies its pointer into the builder.
    frame_ = std::make_unique<FrameBuilder>(freshFrame());
}

TerminalRenderer::~TerminalRenderer() {
    if (glContext_ && QOpenGLContext::currentContext() == glContext_) releaseGL();
}

FrameBuilder TerminalRenderer::freshFrame() const {
    FrameBuilder frame;
    frame.atlas = atlas_.get();
    if (capturesAccessibilityText_ || textHighlighter_) frame.accessibilityCollector.emplace();
    return frame;
}

void TerminalRenderer::setFont(const std::optional<std::string>& family, bool ligatures, double pointSize,
                               double scale) {
    // Point size and scale are compared exactly, so even a tiny difference asks the context for an
    // atlas again.
    const GlyphAtlas::FontConfig& current = atlas_->config();
    if (current.family == family && current.ligatures == ligatures && current.pointSize == pointSize &&
        atlas_->scale() == scale)
        return;
    // If this throws, the assignment never happens and the renderer keeps its previous atlas.
    atlas_ = context_->atlas(family, ligatures, pointSize, scale);
}

TerminalRenderer::GridSize TerminalRenderer::gridSize(double pixelWidth, double pixelHeight) const {
    return gridSize(pixelWidth, pixelHeight, atlas_->metrics(), padding_);
}

TerminalRenderer::GridSize TerminalRenderer::gridSize(double pixelWidth, double pixelHeight,
                                                      const GlyphAtlas::Metrics& metrics, Float2 padding) {
    // Whole cells between the two margins, clamped to 1...most. A width of 800 with padding 16 and
    // cells 8 wide gives (800 - 32) / 8 = 96 columns; a width of 20 gives -1.5, cut to -1, and so
    // 1 column.
    const auto fit = [](float length, float margin, float cell, std::uint16_t most) {
        const float count = std::trunc((length - 2 * margin) / cell);
        // Compared as floats first: a huge or non-finite count must not reach the conversion.
        if (!(count >= 1)) return std::uint16_t{1};
        if (count >= static_cast<float>(most)) return most;
        return static_cast<std::uint16_t>(count);
    };
    return {fit(static_cast<float>(pixelWidth), padding.x, metrics.cellWidth, maximumColumns),
            fit(static_cast<float>(pixelHeight), padding.y, metrics.cellHeight, maximumRows)};
}

std::optional<TerminalTextSnapshot> TerminalRenderer::accessibilitySnapshot() const {
    // Both tests are needed: the collector also exists when only a highlighter is set, and the
    // snapshot must stay absent then.
    if (!capturesAccessibilityText_ || !frame_->accessibilityCollector) return std::nullopt;
    return frame_->accessibilityCollector->snapshot();
}

std::optional<TerminalCursorPosition> TerminalRenderer::cursorPosition() const {
    const auto& cursor = frame_->positionedCursor();
    if (!cursor) return std::nullopt;
    int column = cursor->col;
    const auto& maps = frame_->rowMaps();
    // A row beyond the maps, or one without a map, keeps the cursor's column as it is.
    if (cursor->row < maps.size() && maps[cursor->row]) column = TermEngine::BidiRowMap::column(column, *maps[cursor->row]);
    return TerminalCursorPosition{column, cursor->row};
}

std::pair<bool, int> TerminalRenderer::frameStatistics() const {
    return {frame_->fullFrame(), frame_->rebuiltRows()};
}

void TerminalRenderer::setCapturesAccessibilityText(bool captures) {
    // Setting the same value again must not cost a rebuild of every row.
    if (captures == capturesAccessibilityText_) return;
    capturesAccessibilityText_ = captures;
    invalidateFrameCache();
}

void TerminalRenderer::setTextHighlighter(TextHighlighter highlighter) {
    textHighlighter_ = std::move(highlighter);
    // These came from the previous highlighter. There is no early return for an equal one, as
    // std::function objects cannot be compared with each other.
    decorationHighlights_.clear();
    invalidateFrameCache();
}

void TerminalRenderer::invalidateFrameCache() {
    // Read from the members, so both setters store their new value before calling this.
    const bool wanted = capturesAccessibilityText_ || static_cast<bool>(textHighlighter_);
    if (wanted && !frame_->accessibilityCollector) frame_->accessibilityCollector.emplace();
    if (!wanted) frame_->accessibilityCollector.reset();
    frame_->invalidate();
}

bool TerminalRenderer::usableContext() {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    // Once a context is adopted, any other is refused, even one of its share group: OpenGL does
    // not share vertex array objects between contexts.
    if (!current || (glContext_ && current != glContext_)) return false;
    if (!glContext_) {
        // The pair compares major version first, so 4.0 passes and 3.2 does not.
        if (current->format().version() < qMakePair(3, 3)) return false;
        QOpenGLExtraFunctions& gl = *current->extraFunctions();
        gl.glGenVertexArrays(1, &vertexArray_);
        if (vertexArray_ == 0) return false;
        // Set only after the vertex array exists, so a failure above leaves the renderer without a
        // context and the next call tries again.
        glContext_ = current;
        ring_ = std::make_unique<QuadBufferRing>(gl);
        offscreen_ = std::make_unique<OffscreenTarget>(gl);
        rowMoves_ = std::make_unique<OffscreenTarget>(gl);
        gridTexture_ = std::make_unique<CellGridTexture>(gl);
        grid_ = std::make_unique<CellGrid>();
    }
    return true;
}

void TerminalRenderer::reset() {
    // The ring is made together with the other three objects, so testing it covers them all.
    // Without the renderer's context current, the GL contents stay and only the frame state below
    // starts afresh.
    if (ring_ && QOpenGLContext::currentContext() == glContext_) {
        ring_->clear();
        offscreen_->clear();
        rowMoves_->clear();
        gridTexture_->clear();
    }
    frame_ = std::make_unique<FrameBuilder>(freshFrame());
    decorationHighlights_.clear();
    // The fresh frame holds no quads: it must be walked in full before anything is painted.
    forceNextFrame_ = true;
}

void TerminalRenderer::releaseGL() {
    // Must run first, while glContext_ and the ring are still set; it skips its GL part without
    // them.
    reset();
    if (glContext_ && QOpenGLContext::currentContext() == glContext_) {
        glContext_->extraFunctions()->glDeleteVertexArrays(1, &vertexArray_);
    }
    ring_.reset();
    offscreen_.reset();
    rowMoves_.reset();
    gridTexture_.reset();
    vertexArray_ = 0;
    scissoredClearMade_ = false;
    // With no context recorded, usableContext() can adopt a different one and make every object
    // again.
    glContext_ = nullptr;
    // Whatever the new context's framebuffer holds, the first frame there is drawn in full.
    forceNextFrame_ = true;
}

void TerminalRenderer::waitForIdle() {
    if (ring_ && QOpenGLContext::currentContext() == glContext_) ring_->waitForIdle();
}

std::size_t TerminalRenderer::bufferMemory() const { return ring_ ? ring_->memory() : 0; }

int TerminalRenderer::framesInFlight() const {
    // Zero therefore also means that the fences could not be asked, not only that the GPU has
    // finished.
    if (!ring_ || QOpenGLContext::currentContext() != glContext_) return 0;
    return ring_->inFlight();
}

std::pair<double, double> TerminalRenderer::measureFrameBuild(TermEngine::FrameSource& source, int iterations) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) {
        // A new builder each time, so no walk reuses rows of the one before; its construction
        // counts in the measured time. It gets no text collector, so capture costs are left out.
        FrameBuilder frame;
        frame.atlas = atlas_.get();
        frame.padding = padding_;
        frame.theme = theme_;
        frame.link = linkHighlight_;
        atlas_->withLock([&] { source.visitFrame(frame, true); });
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double n = static_cast<double>(std::max(iterations, 0));
    // Four walks in 0.02 s give a mean of 0.005. Zero or negative iterations walk nothing and
    // answer NaN with a count of 0, avoiding the division.
    return {iterations > 0 ? elapsed.count() / n : std::numeric_limits<double>::quiet_NaN(), n};
}

}  // namespace TermRender
