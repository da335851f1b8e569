// Making a snapshot of the engine's terminal within a byte limit; refused while screenshot mode
// holds excluded output, so that output never leaves inside a snapshot.
#include "TermEngine/snapshot/SessionSnapshots.h"

namespace TermEngine {

TerminalSessionSnapshot SessionSnapshots::makeSnapshot(std::int64_t maxBytes) {
    using Failure = TerminalSessionSnapshot::Failure;
    if (maxBytes < 1 || maxBytes > TerminalSessionSnapshot::kMaxSnapshotBytes)
        throw Failure(Failure::Case::sizeLimit);
    return core_.locked([&] {
        const ScreenshotState& shot = exclusions_.state();
        if (shot.hasUnresolvedExclusion || !shot.excludedOutputs.empty())
            throw Failure(Failure::Case::excludedOutput);
        TerminalSessionSnapshot snapshot;
        BoundedByteSink::State<std::vector<std::uint8_t>> sink{
            &snapshot.bytes, static_cast<std::uint64_t>(maxBytes), false};
        const TesseltResult code = tesselt_terminal_write_snapshot(
            core_.terminal(), &BoundedByteSink::append<std::vector<std::uint8_t>>, &sink);
        if (sink.overflowed) throw Failure(Failure::Case::sizeLimit);
        if (code != 0) throw Failure(Failure::Case::tesselt, code);
        if (snapshot.bytes.empty()) throw Failure(Failure::Case::invalidSnapshot);
        return snapshot;
    });
}

}  // namespace TermEngine
