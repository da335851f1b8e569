// Where a dragged pane lands on a target pane: one of its four sides (beside it) or its centre
// (the two swap). The hit test with its edge bands, the preview rectangle of each zone and the
// spoken sentence. Pure, any thread.
//
// Invariants: a side band is a quarter of the side's length held between minimumBand and
// maximumBand points, never more than maximumBandShare of the length; a point lies in a band when
// its fraction across it is at least 0 and below 1.
#pragma once

#include <QString>
#include <optional>

#include "OmbryLibrary/layout/LayoutShape.h"
#include "TermMux/workspace/SplitLayout.h"

namespace Ombry {

class PaneDropZone {
  public:
    static constexpr double bandShare = 0.25;
    static constexpr double minimumBand = 48;
    static constexpr double maximumBand = 160;
    static constexpr double maximumBandShare = 0.4;

    static PaneDropZone side(TermMux::SplitDirection direction) { return PaneDropZone(direction); }
    static PaneDropZone center() { return PaneDropZone(std::nullopt); }

    bool isCenter() const { return !side_; }
    // The side; absent for the centre.
    std::optional<TermMux::SplitDirection> direction() const { return side_; }

    // The band of a pane side of the given length.
    static double band(double length);
    // The zone of a point inside a pane's frame (both in the tab's top-down coordinates); on
    // equal fractions the side earlier in left, right, up, down wins.
    static PaneDropZone zone(double x, double y, const OmbryLibrary::LayoutRect& frame);
    // The half of the frame on this zone's side, or the whole frame for the centre.
    OmbryLibrary::LayoutRect previewRect(const OmbryLibrary::LayoutRect& frame) const;
    // "Place to the left of “build”", "Swap with “build”": fixed English, no full stop.
    QString spokenDescription(const QString& target) const;

    friend bool operator==(const PaneDropZone&, const PaneDropZone&) = default;

  private:
    explicit PaneDropZone(std::optional<TermMux::SplitDirection> side) : side_(side) {}
    std::optional<TermMux::SplitDirection> side_;
};

}  // namespace Ombry
