#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "TermRender/records/Quad.h"

namespace TermRender {

// The part of a drawable a frame must redraw: either all of it, or a set of horizontal bands
// (pixel rows [top, bottom), y downwards, each as wide as the drawable). A band covers every
// pixel any of its quads can touch, so redrawing the bands over the previous frame gives the
// same pixels as a full redraw.
//
// Invariants: bands are sorted, disjoint and not touching; there are at most `bandLimit` of
// them (beyond that they merge into one band from the first top to the last bottom); a full
// region holds no bands.
class RedrawRegion final {
  public:
    struct Band {
        int top = 0;
        int bottom = 0;
        bool operator==(const Band&) const = default;
    };

    // More bands than this are drawn as one: each band is one more draw call.
    static constexpr std::size_t bandLimit = 8;

    bool full() const { return full_; }
    bool empty() const { return !full_ && bands_.empty(); }
    const std::vector<Band>& bands() const { return bands_; }

    void setFull();
    void clear();
    // Adds pixel rows [top, bottom); an empty range adds nothing.
    void add(int top, int bottom);
    // Adds the rows any of the quads can touch (their edges rounded outwards).
    void add(std::span<const Quad> quads);
    // The rows any of the quads can touch; none for no quads.
    static std::optional<Band> reach(std::span<const Quad> quads);
    void add(const RedrawRegion& other);

    // The bands clipped to a drawable `height` pixels high.
    std::vector<Band> clipped(int height) const;

  private:
    bool full_ = false;
    std::vector<Band> bands_;
};

}  // namespace TermRender
