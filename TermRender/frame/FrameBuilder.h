#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermFrame/frame/FrameVisitor.h"
#include "TermRender/frame/RedrawRegion.h"
#include "TermRender/overlay/ViewportHighlight.h"
#include "TermRender/overlay/ViewportSuggestion.h"
#include "TermRender/records/CursorLook.h"
#include "TermRender/records/LinkHighlight.h"
#include "TermRender/records/Quad.h"
#include "TermRender/records/Theme.h"
#include "TermRender/text/TerminalTextCollector.h"

namespace TermRender {

// Turns one engine frame walk into the quad lists the renderer copies into its buffer and draws
// in one pass, in this order: rowBackgrounds (row 0 first), highlightBackgrounds,
// overlayBackgrounds, rowForegrounds (row 0 first), overlayForegrounds, suggestionForegrounds.
//
// Rows are the unit of reuse: after a completed frame the builder keeps every row's quads, and
// a partial-damage frame rebuilds only dirty rows, the cursor's row and the row the cursor left.
// Adjacent cells of one row, face and colour that may form ligatures or complex scripts are
// shaped together as one run; a run never outlives a row, a row map or the frame.
//
// Each walk also records the rows of pixels its rows changed (`walkDamage`): all of them for a
// full frame, otherwise the bands of every rebuilt row's quads before and after. Overlays and
// highlights are not part of it: the renderer compares those itself.
//
// Invariants: `cacheValid_` is true only between a completed frame and the next beginFrame;
// every list keeps its storage when emptied. Before a walk the renderer sets the atlas,
// padding, theme and link, and holds the atlas lock from the walk until setSuggestion.
class FrameBuilder final : public TermEngine::FrameVisitor {
  public:
    // Text-run bookkeeping marks "no pending run" with this row.
    static constexpr std::uint16_t noRunRow = 65'535;
    // Faint text keeps this share of its alpha.
    static constexpr float faintAlpha = 0.6f;
    // Fold-marker arrows: colours and their distance from the left edge.
    static constexpr Float4 foldedMarkerColor{0.62f, 0.71f, 0.84f, 1.0f};
    static constexpr Float4 unfoldedMarkerColor{0.5f, 0.55f, 0.62f, 0.55f};
    static constexpr float foldMarkerGap = 2.0f;

    struct Grid {
        std::uint16_t cols = 0;
        std::uint16_t rows = 0;
        bool operator==(const Grid&) const = default;
    };

    // Installed by the renderer before each walk.
    GlyphAtlas* atlas = nullptr;
    Float2 padding;
    Theme theme;
    std::optional<LinkHighlight> link;
    CursorLook cursorLook;
    // When present, receives every visit too (the frame's text).
    std::optional<TerminalTextCollector> accessibilityCollector;

    // FrameVisitor
    void setSearchSpans(std::span<const TermEngine::ViewportSpan> spans) override;
    void beginFrame(const TermEngine::FrameHeader& header) override;
    bool beginRow(std::uint16_t row, bool dirty) override;
    void rowLayout(std::uint16_t row, const TermEngine::BidiRowMap& map) override;
    void visitCell(std::uint16_t column, const TermEngine::RowDescriptor& row, const std::uint32_t* scalars,
                   std::size_t count, TermEngine::RGB foreground, std::optional<TermEngine::RGB> background,
                   TermEngine::CellFlags flags, std::optional<TermEngine::RGB> underlineColor) override;
    void foldMarker(std::uint16_t row, bool folded) override;
    void endFrame() override;

    // Called by the renderer around the walk.
    void setHighlights(std::span<const ViewportHighlight> highlights);
    void setSuggestion(const std::optional<ViewportSuggestion>& suggestion);
    // Makes the next walk rebuild every row (new atlas, theme or padding; capture switched).
    void invalidate() { cacheValid_ = false; }
    // Forgets the damage of earlier walks; the renderer calls it before each walk.
    void clearDamage() { walkDamage_.clear(); }

    // The lists, in drawing order.
    const std::vector<std::vector<Quad>>& rowBackgrounds() const { return rowBackgrounds_; }
    const std::vector<Quad>& highlightBackgrounds() const { return highlightBackgrounds_; }
    const std::vector<Quad>& overlayBackgrounds() const { return overlayBackgrounds_; }
    const std::vector<std::vector<Quad>>& rowForegrounds() const { return rowForegrounds_; }
    const std::vector<Quad>& overlayForegrounds() const { return overlayForegrounds_; }
    const std::vector<Quad>& suggestionForegrounds() const { return suggestionForegrounds_; }
    std::size_t backgroundQuadCount() const;
    std::size_t quadCount() const;
    // Copies the records to `cursor` and answers the byte after the last one written.
    static std::byte* appendQuads(std::span<const Quad> quads, std::byte* cursor);
    // Every list in drawing order into `out` (emptied first).
    void collectQuads(std::vector<Quad>& out) const;
    // Calls visit(std::span<const Quad>) with each list, in drawing order (one per row for the
    // row lists).
    template <typename Visit>
    void visitQuadGroups(Visit&& visit) const {
        for (const auto& row : rowBackgrounds_) visit(std::span<const Quad>(row));
        visit(std::span<const Quad>(highlightBackgrounds_));
        visit(std::span<const Quad>(overlayBackgrounds_));
        for (const auto& row : rowForegrounds_) visit(std::span<const Quad>(row));
        visit(std::span<const Quad>(overlayForegrounds_));
        visit(std::span<const Quad>(suggestionForegrounds_));
    }

    // The frame's state, for the renderer.
    const std::vector<TermEngine::ViewportSpan>& searchSpans() const { return searchSpans_; }
    const std::vector<std::optional<TermEngine::BidiRowMap>>& rowMaps() const { return rowMaps_; }
    Float4 backgroundColor() const { return backgroundColor_; }
    Float4 defaultForeground() const { return defaultFG_; }
    // The cursor as drawn (hollow without the keyboard; none in a blink's off phase).
    const std::optional<TermEngine::CursorInfo>& cursor() const { return cursor_; }
    // The frame's cursor is visible and asks to blink, and the pane has the keyboard.
    bool cursorBlinks() const { return cursorBlinks_; }
    const std::optional<TermEngine::CursorInfo>& positionedCursor() const { return positionedCursor_; }
    bool cacheValid() const { return cacheValid_; }
    std::uint64_t frameGeneration() const { return frameGeneration_; }
    Grid cachedGrid() const { return cachedGrid_; }
    bool fullFrame() const { return fullFrame_; }
    int shapedRuns() const { return shapedRuns_; }
    int rebuiltRows() const { return rebuiltRows_; }
    // What the walks since clearDamage changed in the rows' quads (after the move, when the
    // last walk moved its rows).
    const RedrawRegion& walkDamage() const { return walkDamage_; }
    // The rows the last walk moved up (its content scrolled): the pixels of the last frame
    // belong that many cell heights higher. 0 for a full frame or one that moved nothing.
    std::uint16_t scrolledRows() const { return scrolledRows_; }

  private:
    void clearRow(std::size_t row);
    // The kept rows moved up by `distance` rows (their quads with them); the rows that come in
    // at the bottom are empty, to be rebuilt.
    void moveRowsUp(std::uint16_t distance);
    // Adds the pixel rows the quads of a rebuilt row cover to the walk's damage.
    void noteRowDamage(std::size_t row);
    void ensureRows(std::size_t row);
    const TermEngine::BidiRowMap* mapOf(std::size_t row) const;
    Float2 cellOrigin(int column, std::size_t row) const;
    void appendGlyph(std::vector<Quad>& list, Float2 at, const GlyphAtlas::Entry& entry, Float4 textColor);
    // The cell's underline in its style: a rectangle for a single line, else the style's sprite
    // (a single line too when the sprite cannot be had).
    void appendUnderline(std::vector<Quad>& list, Float2 origin, bool wide, TermEngine::UnderlineStyle style,
                         Float4 color);
    void flushRun();
    void addRunCell(std::uint16_t column, std::uint16_t row, const std::uint32_t* scalars, std::size_t count,
                    int variant, Float4 textColor, bool wide);
    void appendCursorQuads();
    void appendLinkUnderline();

    std::vector<std::vector<Quad>> rowBackgrounds_;
    std::vector<std::vector<Quad>> rowForegrounds_;
    std::vector<std::optional<TermEngine::BidiRowMap>> rowMaps_;
    std::vector<Quad> highlightBackgrounds_;
    std::vector<TermEngine::ViewportSpan> searchSpans_;
    std::vector<Quad> overlayBackgrounds_;
    std::vector<Quad> overlayForegrounds_;
    std::vector<Quad> suggestionForegrounds_;
    Float4 backgroundColor_;
    Float4 defaultFG_;
    std::optional<TermEngine::CursorInfo> cursor_;
    std::optional<TermEngine::CursorInfo> positionedCursor_;
    bool cursorDrawn_ = false;
    bool cursorBlinks_ = false;
    Float4 cursorColor_;
    bool cacheValid_ = false;
    std::uint64_t cachedGeneration_ = 0;
    Grid cachedGrid_;
    std::optional<std::pair<TermEngine::RGB, TermEngine::RGB>> cachedColors_;
    std::optional<std::uint16_t> previousCursorRow_;
    std::uint64_t frameGeneration_ = 0;
    bool fullFrame_ = true;
    std::uint16_t scrolledRows_ = 0;

    std::uint16_t runRow_ = noRunRow;
    std::uint8_t runVariant_ = 0;
    Float4 runColor_;
    std::uint16_t runNextCol_ = 0;
    std::u16string runText_;
    std::vector<std::int32_t> runUTF16ToCell_;
    std::vector<std::uint16_t> runCellCols_;
    int shapedRuns_ = 0;
    int rebuiltRows_ = 0;
    RedrawRegion walkDamage_;
    // Rows rebuilt by this walk of a partial frame; their new quads join the damage at endFrame.
    std::vector<std::uint16_t> rebuiltRowList_;
};

}  // namespace TermRender
