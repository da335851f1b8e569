/*
 * Runs the bytes through a SequenceScanner, noting whether one acted or an 8-bit introducer
 * appeared, and judges them by the state the scanner ends in.
 */
#include "stream/PendingForm.h"

#include <cstdint>

#include "parser/SequenceScanner.h"

namespace zaririrovi {

Status checkPendingForm(std::string_view bytes) noexcept {
    SequenceScanner scanner;
    bool acted = false;
    bool nestedIntroducer = false;
    for (char byte : bytes) {
        if (scanner.next(static_cast<uint8_t>(byte)) != SequenceScanner::Step::nothing) {
            acted = true;
        }
        if (scanner.introducer() != 0) nestedIntroducer = true;
    }
    const bool inSequence = scanner.parser().state != Parser::State::ground;
    const bool inCharacter = scanner.decoder().inSequence();
    if (!inSequence && !inCharacter) return CoreError::noPendingState;
    if (nestedIntroducer) return CoreError::nonCanonicalContinuation;
    if (!inSequence) {
        // The character's lead byte is among the last three and must be the first byte.
        const size_t n = bytes.size();
        size_t lead = n;
        // Lead bytes are 0xC0 and above, continuation bytes lie below. For E2 82 the search passes
        // 82 and stops at E2 with lead 0; an "a" in front would make lead 1 and the bytes are
        // refused.
        for (size_t back = 1; back <= 3 && back <= n; ++back) {
            if (static_cast<uint8_t>(bytes[n - back]) >= 0xC0) {
                lead = n - back;
                break;
            }
        }
        if (lead != 0) return CoreError::nonCanonicalContinuation;
    } else if (bytes.rfind('\x1b') != 0) {
        // The last ESC must be the first byte, which rules out a second ESC as well as none.
        return CoreError::nonCanonicalContinuation;
    }
    if (acted) return CoreError::replayWouldCommit;
    return Status::success();
}

}  // namespace zaririrovi
