/*
 * Judges each stretch of output by comparing its foreground sample with the one before, so calls
 * must follow the order of reading.
 */
#include "pty/process/OutputGroupAttribution.h"

namespace TermPTY {

OutputGroupAttribution::Stretch OutputGroupAttribution::read(pid_t sampledAfter, bool readOn) {
    const pid_t before = previous_;
    Stretch stretch{sampledAfter, false};
    if (sampledAfter <= 0) {
        stretch.group = before;
    } else {
        previous_ = sampledAfter;
        if (before == sampledAfter) {
            lastWriter_ = sampledAfter;
        } else if (before > 0 && sampledAfter == shell_ && before == lastWriter_) {
            // With shell 100, the samples 200, 200, 100 make the third stretch {200, true}.
            stretch = {before, true};
        }
    }
    // A next stretch sampled as 100 with readOn set keeps that tail.
    if (readOn && last_.programTail && !stretch.programTail && stretch.group == shell_)
        stretch = last_;
    last_ = stretch;
    return stretch;
}

}  // namespace TermPTY
