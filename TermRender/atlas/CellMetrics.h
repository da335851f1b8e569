#pragma once

#include "TermRender/atlas/GlyphAtlas.h"

namespace TermRender {

// The cell metrics of a regular face: the width of "M", the rounded-up ascent and descent plus
// the leading, the underline and strike-through places and the line thickness.
GlyphAtlas::Metrics measureCellMetrics(const Font& regular);

}  // namespace TermRender
