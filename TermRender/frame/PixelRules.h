// How a framebuffer turns quads into pixels, shared by everything that draws or predicts them:
// which pixels a quad covers, how a channel is stored, and coverage's levels under the text gamma.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace TermRender::PixelRules {

// A channel in [0, 1] as the framebuffer stores it.
inline std::uint32_t stored(float value) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The first and one-past-last pixel whose centre lies in [from, from + length), as a rasteriser
// covers them (unclamped).
inline std::pair<float, float> coveredPixels(float from, float length) {
    return {std::ceil(from - 0.5f), std::ceil(from + length - 0.5f)};
}

// pow(level / 255, gamma) for each stored coverage level.
inline std::array<float, 256> textGammaLevels(float gamma) {
    std::array<float, 256> levels{};
    for (std::size_t level = 0; level < levels.size(); ++level)
        levels[level] = std::pow(static_cast<float>(level) / 255.0f, gamma);
    return levels;
}

// textGammaLevels of the last gamma asked for, made again only when the gamma changes.
class TextGammaLevels final {
  public:
    const std::array<float, 256>& of(float gamma) {
        if (!made_ || gamma != gamma_) {
            levels_ = textGammaLevels(gamma);
            gamma_ = gamma;
            made_ = true;
        }
        return levels_;
    }

  private:
    bool made_ = false;
    float gamma_ = 0;
    std::array<float, 256> levels_{};
};

}  // namespace TermRender::PixelRules
