#pragma once

#include <cstdint>
#include <optional>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "snapshot/DeferredRestore.h"
#include "snapshot/OwnedBytes.h"
#include "snapshot/SnapshotInput.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

// What a restore found, reported to the host.
struct RestoreSummary {
    // The history rows each screen record declares.
    uint64_t historyRows[2] = {0, 0};
    // Bit k: screen k was read and its values are valid.
    uint8_t screens = 0;
    // Image data still to come after the eager part, and the images stored, per screen.
    uint64_t pendingImageBytes[2] = {0, 0};
    uint32_t imageCount[2] = {0, 0};
    bool failedInDeferredPart = false;
};

struct SnapshotParseOptions {
    static constexpr uint64_t defaultMaxContinuation = 68'157'440;
    static constexpr uint64_t defaultImageLimit = 10'000'000;

    uint64_t maxContinuation = defaultMaxContinuation;
    std::optional<uint64_t> imageLimit;
    bool compressHistory = false;
};

// Reads the eager part of a snapshot into a new terminal: the file header, the terminal record,
// one screen section per screen the record announces (either key order; a screen's kitty
// record, when present, follows its pages and restores its images without their pixels), the continuation record and the active-end record.
// Then the deferred part is ready to run from where the input stands.
//
// The continuation record longer than maxContinuation fails with ContinuationLimitExceeded
// before anything is allocated for it; non-empty pending bytes must pass checkPendingForm.
struct SnapshotParser {
    // terminal: constructed, not initialised; discarded by the caller after a failure. pending
    // receives the pending bytes (none when the record is empty).
    static Status parse(SnapshotInput& input, Allocator& allocator, Terminal& terminal,
                        const SnapshotParseOptions& options, OwnedBytes& pending,
                        RestoreSummary& summary, DeferredRestore& deferred) noexcept;
};

}  // namespace zaririrovi
