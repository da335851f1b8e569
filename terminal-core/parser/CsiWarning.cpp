/*
 * Logs one warning, but claims a once-only key first, so a repeat ends before any message is
 * formatted.
 */
#include "parser/CsiWarning.h"

namespace zaririrovi {

void logCsiWarning(const CsiWarning& warning, const CsiSequence& csi, LogOnceSet& once) noexcept {
    if (!warning.admit(once)) return;
    logFormatted(warning.level, CsiWarning::kScope,
                 [&](LogWriter& log) { warning.appendMessage(log, csi); });
}

}  // namespace zaririrovi
