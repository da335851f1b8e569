// The drop zone's band rule, hit test, preview rectangles and sentences.
#include "app/arrange/PaneDropZone.h"

#include <algorithm>
#include <array>
#include <utility>

using OmbryLibrary::LayoutRect;
using TermMux::SplitDirection;

namespace Ombry {

// Turns a pointer position over a pane into a side or the centre, and that zone into a preview
// rectangle and a sentence. The band length sets how deep each edge strip reaches, the hit test
// measures the point against all four strips, and the two const methods read the side_ stored in
// the result. An absent side_ stands for the centre, where the panes swap.
double PaneDropZone::band(double length) {
    const double quarter = bandShare * length;
    // For short sides the minimum applies until the share cap is smaller: a length of 150 has a
    // quarter of 37.5 and gets 48, while a length of 100 gets 40.
    if (quarter < minimumBand) return std::min(minimumBand, maximumBandShare * length);
    if (quarter < maximumBand) return quarter;
    return std::min(maximumBand, maximumBandShare * length);
}

PaneDropZone PaneDropZone::zone(double x, double y, const LayoutRect& frame) {
    const double bandW = band(frame.width);
    const double bandH = band(frame.height);
    // A band of zero width (an empty frame) holds no point.
    auto fraction = [](double distance, double bandSize) {
        return bandSize > 0 ? distance / bandSize : -1.0;
    };
    // Each fraction is 0 on its edge and 1 where its band ends. In a 400 by 400 frame at the
    // origin the bands are 100, so the point (30, 20) gives left 0.3 and up 0.2, and up wins.
    const std::array<std::pair<SplitDirection, double>, 4> fractions = {{
        {SplitDirection::left, fraction(x - frame.minX(), bandW)},
        {SplitDirection::right, fraction(frame.maxX() - x, bandW)},
        {SplitDirection::up, fraction(y - frame.minY(), bandH)},
        {SplitDirection::down, fraction(frame.maxY() - y, bandH)},
    }};
    std::optional<std::pair<SplitDirection, double>> best;
    for (const auto& candidate : fractions) {
        if (candidate.second < 0 || candidate.second >= 1) continue;
        // The strict comparison together with the array order settles ties, so reordering the
        // array changes which side an exact corner picks.
        if (!best || candidate.second < best->second) best = candidate;
    }
    return best ? side(best->first) : center();
}

// The preview covers half the frame, although the band that selects a side is at most 0.4 of it.
LayoutRect PaneDropZone::previewRect(const LayoutRect& frame) const {
    if (!side_) return frame;
    switch (*side_) {
        case SplitDirection::left:
            return {frame.minX(), frame.minY(), frame.width / 2, frame.height};
        case SplitDirection::right:
            return {frame.midX(), frame.minY(), frame.width / 2, frame.height};
        case SplitDirection::up:
            return {frame.minX(), frame.minY(), frame.width, frame.height / 2};
        case SplitDirection::down:
            return {frame.minX(), frame.midY(), frame.width, frame.height / 2};
    }
    return frame;
}

QString PaneDropZone::spokenDescription(const QString& target) const {
    const QString quoted = QChar(0x201C) + target + QChar(0x201D);
    if (!side_) return QStringLiteral("Swap with ") + quoted;
    const char* words = "";
    switch (*side_) {
        case SplitDirection::left:
            words = "to the left of";
            break;
        case SplitDirection::right:
            words = "to the right of";
            break;
        case SplitDirection::up:
            words = "above";
            break;
        case SplitDirection::down:
            words = "below";
            break;
    }
    return QStringLiteral("Place ") + QString::fromLatin1(words) + QLatin1Char(' ') + quoted;
}

}  // namespace Ombry
