#pragma once

#include "TermFrame/frame/FrameTypes.h"
#include "TermRender/records/Vectors.h"

namespace TermRender {

// An engine colour as an opaque straight RGBA colour.
constexpr Float4 floatColor(TermEngine::RGB c) {
    return {static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f, static_cast<float>(c.b) / 255.0f,
            1.0f};
}

}  // namespace TermRender
