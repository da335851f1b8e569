/*
 * Gates reports under one mutex, which is also held while the clock is read. Completion is final,
 * so a gate serves a single download.
 */
#include "OmbryLibrary/ai/DownloadProgressGate.h"

#include <utility>


namespace OmbryLibrary {

DownloadProgressGate::DownloadProgressGate(std::chrono::milliseconds interval, Clock clock)
    : interval_(interval), clock_(std::move(clock)) {}

// 1 of 3 bytes gives 333, since the cast rounds down; counts past the total are capped at steps.
int DownloadProgressGate::stepOf(std::int64_t receivedBytes, std::int64_t totalBytes) {
    if (totalBytes <= 0 || receivedBytes <= 0) return 0;
    if (receivedBytes >= totalBytes) return steps;
    // In long double: the product of a large count and the step count stays exact.
    return static_cast<int>(static_cast<long double>(receivedBytes) * steps /
                            static_cast<long double>(totalBytes));
}

bool DownloadProgressGate::admits(std::int64_t receivedBytes, std::int64_t totalBytes) {
    const std::lock_guard lock(mutex_);
    if (completed_) return false;
    if (totalBytes > 0 && receivedBytes >= totalBytes) {
        completed_ = true;
        return true;
    }
    const int step = stepOf(receivedBytes, totalBytes);
    const auto now = clock_();
    // The first report passes even at step 0. A refused one changes no state, so the interval runs
    // from the last report admitted here.
    if (lastStep_ && (step == *lastStep_ || now - lastTime_ < interval_)) return false;
    lastStep_ = step;
    lastTime_ = now;
    return true;
}

}  // namespace OmbryLibrary
