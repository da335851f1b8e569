#pragma once

#include <string_view>

#include "TermFrame/frame/FrameTypes.h"

namespace TermEngine {

// Whether a pane reads as dark or light, as programs ask with CSI ? 996 n and hear unsolicited
// under mode 2031: decided by the background the pane is drawn with.
enum class ColorScheme { dark, light };

// Dark when the background's Rec. 709 luma is below half.
ColorScheme colorSchemeOf(RGB background);
// The colour-scheme report a program reads: ESC [ ? 997 ; 1 n (dark) or ; 2 n (light).
std::string_view colorSchemeReport(ColorScheme scheme);

}  // namespace TermEngine
