#pragma once

#include <cmath>

namespace TermRender {

// The integer nearest to value, halves away from zero.
inline int nearest(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace TermRender
