#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/CaseFailure.h"
#include "zaririrovi.h"

namespace TermEngine {

class BudgetAllocator;

// The whole state of one pane's terminal (screens, scrollback, modes, colours) in the core's
// snapshot format, made by SessionSnapshots::makeSnapshot and turned back into VT text that
// rebuilds the contents when fed into a fresh engine.
//
// Invariants: both directions work on bounded memory: the bytes and the text under their byte
// limits, the restored terminal under a memory budget.
struct TerminalSessionSnapshot {
    // A snapshot is at most this large.
    static constexpr std::int64_t kMaxSnapshotBytes = 4'194'304;
    // Replayed text is at most this large.
    static constexpr std::int64_t kMaxReplayTextBytes = 1'048'576;
    // Memory a restore may use at most (and by default).
    static constexpr std::int64_t kMaxAllocationBytes = 67'108'864;

    enum class FailureCase { tesselt, sizeLimit, allocationLimit, invalidSnapshot, excludedOutput };
    // Carries the core's result code (tesselt only; 0 otherwise).
    class Failure final : public OmbryCommon::CaseFailure<FailureCase, TesseltResult> {
      public:
        explicit Failure(Case kind, TesseltResult code = 0)
            : CaseFailure(kind, kind == Case::tesselt ? code : 0) {}
        Case kind() const { return failureCase(); }
        TesseltResult code() const { return payload(); }
        const char* what() const noexcept override;
    };

    std::vector<std::uint8_t> bytes;

    // The VT text of the restored terminal. maxBytes: 1 to kMaxReplayTextBytes; allocationLimit:
    // 1 to kMaxAllocationBytes. Needs no engine. Throws Failure.
    std::string replayText(std::int64_t maxBytes,
                           std::int64_t allocationLimit = kMaxAllocationBytes) const;
    // The same with a budget the caller owns (and can inspect afterwards).
    std::string replayText(std::int64_t maxBytes, BudgetAllocator& budget) const;

    friend bool operator==(const TerminalSessionSnapshot&,
                           const TerminalSessionSnapshot&) = default;
};

// A byte sink for the core's writers: appends while the total stays within the limit and
// records an overflow otherwise.
struct BoundedByteSink {
    template <typename Buffer>
    struct State {
        Buffer* buffer = nullptr;
        std::uint64_t limit = 0;
        bool overflowed = false;
    };

    template <typename Buffer>
    static bool append(void* userData, const std::uint8_t* bytes, std::size_t length) {
        auto* state = static_cast<State<Buffer>*>(userData);
        if (state == nullptr || bytes == nullptr) return false;
        if (state->limit - state->buffer->size() >= length) {
            state->buffer->insert(state->buffer->end(), bytes, bytes + length);
            return true;
        }
        state->overflowed = true;
        return false;
    }
};

}  // namespace TermEngine
