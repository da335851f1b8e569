// The renderer's frames: preparation, the live render pass, offscreen images and screenshots,
// and the one encoding they share (one buffer upload, one instanced draw).
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>

#include "TermFrame/frame/FrameSource.h"
#include "TermRender/frame/CellGrid.h"
#include "TermRender/frame/QuadLayout.h"
#include "TermRender/frame/SoftwareQuadPainter.h"
#include "TermRender/gl/CellGridTexture.h"
#include "TermRender/gl/OffscreenTarget.h"
#include "TermRender/gl/QuadBufferRing.h"
#include "TermRender/gl/QuadProgram.h"
#include "TermRender/gl/RenderContext.h"
#include "TermRender/gl/TerminalRenderer.h"

namespace TermRender {
namespace {

// The quads drawn with `grid`.
std::size_t drawnQuadCount(const FrameBuilder& frame, const CellGrid* grid) {
    std::size_t count = 0;
    visitDrawnQuadGroups(frame, grid, [&](std::span<const Quad> quads) { count += quads.size(); });
    return count;
}

std::size_t quadBytes(std::size_t count) { return std::max<std::size_t>(count, 1) * sizeof(Quad); }

// Every quad drawn with `grid`, packed, in drawing order.
void packQuads(const FrameBuilder& frame, const CellGrid* grid, std::byte* cursor) {
    visitDrawnQuadGroups(frame, grid, [&](std::span<const Quad> quads) {
        cursor = FrameBuilder::appendQuads(quads, cursor);
    });
}

// How many pixel rows of a target `height` pixels high the region covers.
int redrawnRows(const RedrawRegion& region, int height) {
    if (region.full()) return height;
    int rows = 0;
    for (const auto& band : region.clipped(height)) rows += band.bottom - band.top;
    return rows;
}

// The instance attributes read the buffer from quad `first` on.
void setInstanceAttributes(QOpenGLExtraFunctions& gl, std::size_t first) {
    const std::size_t base = first * sizeof(Quad);
    const auto floats = [&](GLuint location, GLint count, std::size_t offset) {
        gl.glEnableVertexAttribArray(location);
        gl.glVertexAttribPointer(location, count, GL_FLOAT, GL_FALSE, sizeof(Quad),
                                 reinterpret_cast<const void*>(base + offset));
        gl.glVertexAttribDivisor(location, 1);
    };
    floats(QuadProgram::originAttribute, 2, offsetof(Quad, origin));
    floats(QuadProgram::sizeAttribute, 2, offsetof(Quad, size));
    floats(QuadProgram::uvAttribute, 4, offsetof(Quad, uv));
    floats(QuadProgram::colorAttribute, 4, offsetof(Quad, color));
    gl.glEnableVertexAttribArray(QuadProgram::modeAttribute);
    gl.glVertexAttribIPointer(QuadProgram::modeAttribute, 1, GL_UNSIGNED_INT, sizeof(Quad),
                              reinterpret_cast<const void*>(base + offsetof(Quad, mode)));
    gl.glVertexAttribDivisor(QuadProgram::modeAttribute, 1);
}

}  // namespace

bool TerminalRenderer::prepareFrame(TermEngine::FrameSource& source, bool force,
                                    const std::optional<ViewportSuggestion>& suggestion,
                                    TermEngine::ViewportSearch* search) {
    FrameBuilder& frame = *frame_;
    frame.clearDamage();
    if (frame.atlas != atlas_.get() || !(frame.padding == padding_) || !(frame.theme == theme_))
        frame.invalidate();
    // A frame built before the shared atlas was reset (by this pane or another) refers to
    // glyphs that are gone: it is rebuilt, never painted again.
    if (frame.frameGeneration() != atlas_->generation()) {
        frame.invalidate();
        force = true;
    }
    frame.atlas = atlas_.get();
    frame.padding = padding_;
    frame.theme = theme_;
    frame.link = linkHighlight_;
    if (frame.cursorLook != cursorLook_) {
        frame.cursorLook = cursorLook_;
        source.redrawCursor();
    }
    bool changed = source.visitFrame(frame, force, search);
    frame.setSuggestion(suggestion);
    if (atlas_->generation() != frame.frameGeneration() && (changed || suggestion)) {
        // The atlas was reset during this walk: walk again without the suggestion, which comes
        // back with the next frame.
        frame.invalidate();
        frame.setSuggestion(std::nullopt);
        source.visitFrame(frame, true, search);
        changed = true;
    }
    return changed;
}

std::vector<ViewportHighlight> TerminalRenderer::frameHighlights(
    bool changed, std::span<const ViewportHighlight> highlights) {
    std::vector<ViewportHighlight> list;
    const std::size_t limit = ViewportHighlight::frameLimit;
    for (const auto& span : frame_->searchSpans()) {
        if (list.size() == limit) break;
        list.push_back({span.row, span.start, span.end, theme_.searchHighlight});
    }
    for (const auto& highlight : highlights) {
        if (list.size() == limit) break;
        list.push_back(highlight);
    }
    if (textHighlighter_) {
        if (changed && frame_->accessibilityCollector)
            decorationHighlights_ = textHighlighter_(frame_->accessibilityCollector->snapshot());
        for (const auto& highlight : decorationHighlights_) {
            if (list.size() == limit) break;
            list.push_back(highlight);
        }
    }
    return list;
}

TerminalRenderer::FrameResult TerminalRenderer::render(
    TermEngine::FrameSource& source, const RenderTarget& target, bool force,
    std::span<const ViewportHighlight> highlights,
    const std::optional<ViewportSuggestion>& suggestion, TermEngine::ViewportSearch* search) {
    const auto start = std::chrono::steady_clock::now();
    // Until a frame is presented again, every frame is drawn in full.
    force = force || forceNextFrame_;
    FrameResult result = FrameResult::failed;
    if (usableContext() && target.width > 0 && target.height > 0 && ring_->waitForNext()) {
        result = atlas_->withLock([&] {
            const bool changed = prepareFrame(source, force, suggestion, search);
            auto list = frameHighlights(changed, highlights);
            if (!changed && list == previousHighlights_ &&
                frame_->suggestionForegrounds().empty() && !presentedSuggestion_)
                return FrameResult::unchanged;
            frame_->setHighlights(list);
            background_ = frame_->backgroundColor();
            const std::optional<PixelMove> move = liveMove(changed, force, target);
            const RedrawRegion region = liveRedrawRegion(changed, force, target, move);
            const CellGrid* drawnGrid =
                grid_->take(*frame_, region, target.height) ? grid_.get() : nullptr;
            QuadBufferRing::Slot* slot =
                ring_->take(quadBytes(drawnQuadCount(*frame_, drawnGrid)));
            if (!slot || !encode(*frame_, drawnGrid, slot->buffer, target, region, move) ||
                !ring_->fence(*slot))
                return FrameResult::failed;
            previousHighlights_ = std::move(list);
            presentedSuggestion_ = !frame_->suggestionForegrounds().empty();
            presentedTarget_ = target;
            presentedOverlays_ = overlayRegion();
            lastRedrawnRows_ = redrawnRows(region, target.height);
            lastGridGlyphs_ = drawnGrid ? drawnGrid->heldGlyphs() : 0;
            lastRedrawRegion_ = region;
            lastMove_ = move;
            return FrameResult::presented;
        });
    }
    if (result == FrameResult::failed) {
        forceNextFrame_ = true;
        presentedTarget_.reset();
    }
    if (result == FrameResult::presented) {
        forceNextFrame_ = false;
        mostFramesInFlight_ = std::max(mostFramesInFlight_, ring_->inFlight());
        lastFrameCPUTime_ =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return result;
}

RedrawRegion TerminalRenderer::overlayRegion() const {
    RedrawRegion region;
    region.add(frame_->highlightBackgrounds());
    region.add(frame_->overlayBackgrounds());
    region.add(frame_->overlayForegrounds());
    region.add(frame_->suggestionForegrounds());
    return region;
}

std::optional<TerminalRenderer::PixelMove> TerminalRenderer::liveMove(
    bool changed, bool force, const RenderTarget& target) const {
    if (!changed || force || presentedTarget_ != target || frame_->walkDamage().full() ||
        frame_->scrolledRows() == 0)
        return std::nullopt;
    const float distance = static_cast<float>(frame_->scrolledRows()) * atlas_->metrics().cellHeight;
    // Only a whole number of pixel rows moves the pixels a full redraw would make.
    const auto rows = static_cast<int>(std::lround(distance));
    if (std::abs(distance - static_cast<float>(rows)) > 1e-3f || rows <= 0 ||
        rows >= target.height)
        return std::nullopt;
    return PixelMove{rows, target.height, rows};
}

RedrawRegion TerminalRenderer::liveRedrawRegion(bool changed, bool force,
                                                const RenderTarget& target,
                                                const std::optional<PixelMove>& move) const {
    RedrawRegion region;
    const bool unmovedScroll = changed && frame_->scrolledRows() > 0 && !move;
    if (force || presentedTarget_ != target || (changed && frame_->walkDamage().full()) ||
        unmovedScroll) {
        region.setFull();
        return region;
    }
    if (changed) region.add(frame_->walkDamage());
    region.add(presentedOverlays_);
    // The last frame's overlays moved with its pixels.
    if (move)
        for (const auto& band : presentedOverlays_.bands())
            region.add(band.top - move->distance, band.bottom - move->distance);
    region.add(overlayRegion());
    return region;
}

bool TerminalRenderer::movePixels(const RenderTarget& target, const PixelMove& move) {
    const GLuint scratch = rowMoves_->framebuffer(target.width, target.height);
    if (scratch == 0) return false;
    QOpenGLExtraFunctions& gl = *glContext_->extraFunctions();
    // OpenGL's rows run upwards. A framebuffer cannot be blitted onto itself where the two
    // rectangles overlap: the band goes through the scratch framebuffer.
    const int low = target.height - move.bottom;
    const int high = target.height - move.top;
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratch);
    gl.glBlitFramebuffer(0, low, target.width, high, 0, low, target.width, high,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, scratch);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    gl.glBlitFramebuffer(0, low, target.width, high, 0, low + move.distance, target.width,
                         high + move.distance, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    return gl.glGetError() == GL_NO_ERROR;
}

bool TerminalRenderer::encode(const FrameBuilder& frame, const CellGrid* grid,
                              std::uint32_t buffer, const RenderTarget& target,
                              const RedrawRegion& region, const std::optional<PixelMove>& move) {
    const int width = target.width;
    const int height = target.height;
    QOpenGLExtraFunctions& gl = *glContext_->extraFunctions();
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    const std::size_t count = drawnQuadCount(frame, grid);
    try {
        const QuadProgram* program = count > 0 ? &context_->quadProgram() : nullptr;
        if (count > 0) {
            gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
            const auto bytes = static_cast<GLsizeiptr>(count * sizeof(Quad));
            void* mapped = gl.glMapBufferRange(
                GL_ARRAY_BUFFER, 0, bytes,
                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
            if (!mapped) return false;
            packQuads(frame, grid, static_cast<std::byte*>(mapped));
            if (gl.glUnmapBuffer(GL_ARRAY_BUFFER) != GL_TRUE) return false;
        }
        gl.glViewport(0, 0, width, height);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_STENCIL_TEST);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (move && !movePixels(target, *move)) return false;
        const Float4 background = frame.backgroundColor();
        gl.glClearColor(background.x, background.y, background.z, 1.0f);
        // Each band is cleared and drawn with every quad under the scissor: inside it, exactly
        // the pixels of a full redraw.
        std::vector<RedrawRegion::Band> bands{{0, height}};
        if (!region.full()) bands = region.clipped(height);
        if (bands.empty()) return gl.glGetError() == GL_NO_ERROR;
        const auto scissor = [&](const RedrawRegion::Band& band) {
            if (region.full()) return;
            gl.glEnable(GL_SCISSOR_TEST);
            gl.glScissor(0, height - band.bottom, width, band.bottom - band.top);
        };
        // A software driver builds the shaders of a clear under a scissor the first time it
        // makes one (10 ms and more): a full frame after the first presented one clears one
        // row that way before the whole target, so that cost is paid neither by the first frame
        // nor by the first typed key's echo (the first frame that redraws only some rows). The
        // whole clear covers that row again.
        if (region.full() && !scissoredClearMade_ && presentedTarget_ && height > 1) {
            gl.glEnable(GL_SCISSOR_TEST);
            gl.glScissor(0, height - 1, width, 1);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            gl.glDisable(GL_SCISSOR_TEST);
            scissoredClearMade_ = true;
        }
        for (const auto& band : bands) {
            scissor(band);
            gl.glClear(GL_COLOR_BUFFER_BIT);
        }
        if (count > 0) {
            // The programs are shared by every context of the share group. A driver may skip a
            // write of the value a program already holds (set by another pane of this size)
            // and keep this context's stale copy: each uniform first gets a value no pane uses.
            const QuadProgram* gridProgram = grid ? &context_->cellGridProgram() : nullptr;
            if (gridProgram) {
                gl.glUseProgram(gridProgram->name);
                gl.glUniform2f(gridProgram->viewport, -1.0f, -1.0f);
                gl.glUniform2f(gridProgram->viewport, static_cast<float>(width),
                               static_cast<float>(height));
                // The rectangle's uv is the grid's pixels: unscaled.
                gl.glUniform2f(gridProgram->atlasRows, -1.0f, -1.0f);
                gl.glUniform2f(gridProgram->atlasRows, 1.0f, 1.0f);
                const auto& gammaTable = gammaLevels_.of(frame.theme.textGamma);
                gl.glUniform1f(gridProgram->textGammaTable, -1.0f);
                gl.glUniform1fv(gridProgram->textGammaTable, static_cast<GLsizei>(gammaTable.size()),
                                gammaTable.data());
                gl.glUniform2i(gridProgram->cellSize, -1, -1);
                gl.glUniform2i(gridProgram->cellSize, grid->cellWidth(), grid->cellHeight());
            }
            gl.glUseProgram(program->name);
            gl.glUniform2f(program->viewport, -1.0f, -1.0f);
            gl.glUniform2f(program->viewport, static_cast<float>(width),
                           static_cast<float>(height));
            gl.glUniform1f(program->textGamma, -1.0f);
            gl.glUniform1f(program->textGamma, frame.theme.textGamma);
            const Float2 atlasRows = context_->bindAtlas(atlas_);
            gl.glUniform2f(program->atlasRows, -1.0f, -1.0f);
            gl.glUniform2f(program->atlasRows, atlasRows.x, atlasRows.y);
            if (grid && !gridTexture_->bind(*grid)) return false;
            gl.glBindVertexArray(vertexArray_);
            gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
            gl.glEnable(GL_BLEND);
            gl.glBlendEquation(GL_FUNC_ADD);
            gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // A band draws only the quads that can reach it: a keystroke's frame costs its rows,
            // not the window's. A full redraw is one range of every quad.
            const std::optional<QuadLayout> layout =
                region.full() ? std::nullopt
                              : std::optional<QuadLayout>(std::in_place, frame, grid);
            // The cell grid's rectangles (the first quads) are opaque: drawn with their own
            // program and without blending, which a software rasteriser pays for at every pixel.
            const std::size_t gridQuads = grid ? grid->quads().size() : 0;
            for (const auto& band : bands) {
                scissor(band);
                const auto ranges = layout ? layout->rangesFor(band)
                                           : std::vector{QuadLayout::Range{0, count}};
                for (QuadLayout::Range range : ranges) {
                    if (range.first < gridQuads && range.count > 0) {
                        const std::size_t drawn = std::min(range.count, gridQuads - range.first);
                        gl.glUseProgram(gridProgram->name);
                        gl.glDisable(GL_BLEND);
                        setInstanceAttributes(gl, range.first);
                        gl.glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(drawn));
                        gl.glEnable(GL_BLEND);
                        gl.glUseProgram(program->name);
                        range = {range.first + drawn, range.count - drawn};
                        if (range.count == 0) continue;
                    }
                    setInstanceAttributes(gl, range.first);
                    gl.glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4,
                                             static_cast<GLsizei>(range.count));
                }
            }
            gl.glBindVertexArray(0);
            gl.glDisable(GL_BLEND);
            gl.glUseProgram(0);
        }
        gl.glDisable(GL_SCISSOR_TEST);
    } catch (const RenderContext::Failure&) {
        return false;
    }
    return gl.glGetError() == GL_NO_ERROR;
}

QImage TerminalRenderer::drawOffscreen(const FrameBuilder& frame, int width, int height) {
    const GLuint framebuffer = offscreen_->framebuffer(width, height);
    const CellGrid* drawnGrid = grid_->take(frame) ? grid_.get() : nullptr;
    const GLuint buffer = offscreen_->buffer(quadBytes(drawnQuadCount(frame, drawnGrid)));
    RedrawRegion everything;
    everything.setFull();
    if (framebuffer == 0 || buffer == 0 ||
        !encode(frame, drawnGrid, buffer, {framebuffer, width, height}, everything))
        return {};
    return offscreen_->read(width, height);
}

QImage TerminalRenderer::renderImage(TermEngine::FrameSource& source, int width, int height) {
    if (width <= 0 || height <= 0 || width > imageSizeLimit || height > imageSizeLimit ||
        !usableContext())
        return {};
    QImage image = atlas_->withLock([&] {
        prepareFrame(source, true, std::nullopt, nullptr);
        frame_->setHighlights({});
        background_ = frame_->backgroundColor();
        return drawOffscreen(*frame_, width, height);
    });
    // The walk took the frame source's changes and the frame's highlights: the next live frame must
    // be drawn in full even when nothing changes after this.
    forceNextFrame_ = true;
    return image;
}

bool TerminalRenderer::renderInSoftware(TermEngine::FrameSource& source, QImage& image,
                                        std::span<const ViewportHighlight> highlights,
                                        const std::optional<ViewportSuggestion>& suggestion,
                                        TermEngine::ViewportSearch* search) {
    if (image.isNull() || image.format() != QImage::Format_RGB32) return false;
    atlas_->withLock([&] {
        prepareFrame(source, true, suggestion, search);
        auto list = frameHighlights(true, highlights);
        frame_->setHighlights(list);
        background_ = frame_->backgroundColor();
        SoftwareQuadPainter::paint(*frame_, *atlas_, theme_.textGamma, image);
        previousHighlights_ = std::move(list);
        presentedSuggestion_ = !frame_->suggestionForegrounds().empty();
    });
    // No framebuffer holds this frame: the next live frame is drawn in full.
    forceNextFrame_ = true;
    presentedTarget_.reset();
    return true;
}

std::int64_t TerminalRenderer::screenshotRowLimit() const {
    const auto limit = static_cast<float>(imageSizeLimit);
    const auto fitting = static_cast<std::int64_t>(
        std::max(std::floor((limit - 2 * padding_.y) / atlas_->metrics().cellHeight), 1.0f));
    return std::min(fitting, TermEngine::CaptureResult::kMaxCaptureRows);
}

TerminalRenderer::Screenshot TerminalRenderer::screenshot(TermEngine::FrameSource& source) {
    if (!usableContext()) return {};
    const GlyphAtlas::Metrics& m = atlas_->metrics();
    const auto limit = static_cast<float>(imageSizeLimit);
    const std::int64_t maxRows = screenshotRowLimit();
    FrameBuilder builder;
    return atlas_->withLock([&]() -> Screenshot {
        std::optional<TermEngine::CaptureResult> grid;
        // A capture during which the atlas was reset holds glyphs that are gone: capture again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            builder = FrameBuilder();
            builder.atlas = atlas_.get();
            builder.padding = padding_;
            builder.theme = theme_;
            grid = source.captureFrame(builder, maxRows);
            if (!grid || builder.frameGeneration() == atlas_->generation()) break;
        }
        if (!grid) return {};
        // A capture that reports more rows than it was allowed, or a bogus width, still yields an
        // image within the limit.
        const auto size = [&](float margin, float cell, std::int64_t count) {
            const double pixels =
                2.0 * margin + double{cell} * static_cast<double>(std::max<std::int64_t>(count, 1));
            return static_cast<int>(std::min(std::floor(pixels), double{limit}));
        };
        QImage image = drawOffscreen(builder, size(padding_.x, m.cellWidth, grid->columns),
                                     size(padding_.y, m.cellHeight, grid->rows));
        if (image.isNull()) return {};
        return {std::move(image), grid->truncated, builder.backgroundColor()};
    });
}

}  // namespace TermRender
