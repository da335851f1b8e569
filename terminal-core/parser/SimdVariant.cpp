/*
 * Maps the scan variants to Highway target bits and steers Highway's process-wide dispatch between
 * them. A request is checked against a cached mask of processor targets, then forced by narrowing
 * Highway's supported set to one bit. The active variant is read back from the scans' own
 * dispatch.
 */
#include "parser/SimdVariant.h"

#include <hwy/detect_targets.h>
#include <hwy/targets.h>

#include "parser/SimdScan.h"

namespace zaririrovi {

namespace {
// Highway's always-present fallback: 16-byte emulated vectors, or single lanes with compilers
// whose build of the emulation Highway marks broken.
constexpr int64_t baselineTarget = HWY_BASELINE_SCALAR;

int64_t targetBit(SimdVariant variant) {
    switch (variant) {
        case SimdVariant::wide32: return HWY_AVX2;
        case SimdVariant::wide16: return HWY_SSE4;
        case SimdVariant::baseline: return baselineTarget;
    }
    return baselineTarget;
}

// What the processor offers, read once before any forcing.
int64_t processorTargets() {
    static const int64_t targets = [] {
        // Zero lifts any forced set, so the mask cached for good is the detected one.
        hwy::SetSupportedTargetsForTest(0);
        return hwy::SupportedTargets() | baselineTarget;
    }();
    return targets;
}
}  // namespace

std::string_view simdVariantName(SimdVariant variant) {
    switch (variant) {
        case SimdVariant::wide32: return "wide32";
        case SimdVariant::wide16: return "wide16";
        case SimdVariant::baseline: return "baseline";
    }
    return "baseline";
}

bool simdVariantSupported(SimdVariant variant) {
    return (processorTargets() & targetBit(variant)) != 0;
}

SimdVariant activeSimdVariant() {
    int64_t target = simd::dispatchedTarget();
    if (target == HWY_AVX2) return SimdVariant::wide32;
    if (target == HWY_SSE4) return SimdVariant::wide16;
    return SimdVariant::baseline;
}

bool forceSimdVariant(SimdVariant variant) {
    // On first use this check also lifts overrides, so it must precede the override below.
    if (!simdVariantSupported(variant)) return false;
    hwy::SetSupportedTargetsForTest(targetBit(variant));
    // Narrowing the set does not move a target already chosen; without this update the scans would
    // keep their former variant.
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    return true;
}

void resetSimdVariant() {
    processorTargets();
    // Zero means no override, so detection supplies the set again.
    hwy::SetSupportedTargetsForTest(0);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
}

}  // namespace zaririrovi
