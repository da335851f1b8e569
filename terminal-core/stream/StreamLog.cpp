/*
 * Turns ESC sequences and byte lists into log text, appended piece by piece to a LogWriter. For a
 * warning, logUnimplementedEsc claims the final byte in the caller's LogOnceSet, then logEsc
 * writes the text and lets appendEsc add the sequence.
 */
#include "stream/StreamLog.h"

#include "base/LogOnceSet.h"

namespace zaririrovi {

void appendEsc(LogWriter& log, std::span<const uint8_t> intermediates, uint8_t final) noexcept {
    log << "ESC ";
    log.append(std::string_view(reinterpret_cast<const char*>(intermediates.data()),
                                intermediates.size()));
    log << ' ' << static_cast<char>(final);
}

void appendDecimalList(LogWriter& log, std::span<const uint8_t> values) noexcept {
    log << "{ ";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) log << ", ";
        log << static_cast<unsigned>(values[i]);
    }
    log << " }";
}

void logEsc(LogLevel level, std::string_view text, std::span<const uint8_t> intermediates,
            uint8_t final) noexcept {
    logFormatted(level, LogScope::stream, [&](LogWriter& log) {
        log << text;
        appendEsc(log, intermediates, final);
    });
}

void logUnimplementedEsc(LogOnceSet& once, std::span<const uint8_t> intermediates,
                         uint8_t final) noexcept {
    // The key is the final byte alone, so ESC ( B and ESC ) B share one warning.
    if (once.claim(final)) {
        logEsc(LogLevel::warning, "unimplemented ESC action: ", intermediates, final);
    }
}

}  // namespace zaririrovi
