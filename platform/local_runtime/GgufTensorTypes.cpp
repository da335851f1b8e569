#include "platform/local_runtime/GgufTensorTypes.h"

#include <array>

namespace OmbryLocalLM {

namespace {

// {elements, bytes} by type number; {0, 0} for numbers whose support was removed.
constexpr std::array<GgufBlockLayout, GgufTensorTypes::count> layouts{{
    {1, 4},      // f32
    {1, 2},      // f16
    {32, 18},    // q4_0
    {32, 20},    // q4_1
    {0, 0},      // q4_2, removed
    {0, 0},      // q4_3, removed
    {32, 22},    // q5_0
    {32, 24},    // q5_1
    {32, 34},    // q8_0
    {32, 36},    // q8_1
    {256, 84},   // q2_K
    {256, 110},  // q3_K
    {256, 144},  // q4_K
    {256, 176},  // q5_K
    {256, 210},  // q6_K
    {256, 292},  // q8_K
    {256, 66},   // iq2_xxs
    {256, 74},   // iq2_xs
    {256, 98},   // iq3_xxs
    {256, 50},   // iq1_s
    {32, 18},    // iq4_nl
    {256, 110},  // iq3_s
    {256, 82},   // iq2_s
    {256, 136},  // iq4_xs
    {1, 1},      // i8
    {1, 2},      // i16
    {1, 4},      // i32
    {1, 8},      // i64
    {1, 8},      // f64
    {256, 56},   // iq1_m
    {1, 2},      // bf16
    {0, 0},      // q4_0_4_4, removed
    {0, 0},      // q4_0_4_8, removed
    {0, 0},      // q4_0_8_8, removed
    {256, 54},   // tq1_0
    {256, 66},   // tq2_0
    {0, 0},      // iq4_nl_4_4, removed
    {0, 0},      // iq4_nl_4_8, removed
    {0, 0},      // iq4_nl_8_8, removed
    {32, 17},    // mxfp4
    {64, 36},    // nvfp4
    {128, 18},   // q1_0
    {64, 18},    // q2_0
}};

}  // namespace

std::optional<GgufBlockLayout> GgufTensorTypes::layout(std::uint32_t type) noexcept {
    if (type >= count || layouts[type].elements == 0) return std::nullopt;
    return layouts[type];
}

}  // namespace OmbryLocalLM
