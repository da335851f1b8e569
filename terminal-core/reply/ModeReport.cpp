/*
 * Decides which DECRQM value a mode gets and writes the answer. The two steps are separate: the
 * first is pure logic over the number and the caller's view of the mode, the second formats
 * whatever value it is given.
 */
#include "reply/ModeReport.h"

#include "base/ReplyBuffer.h"

namespace zaririrovi {
namespace {

constexpr uint16_t kittyClipboardMode = 5522;

bool permanentlyReset(uint16_t number, bool ansi) noexcept {
    if (!ansi) return number == 117;
    return number == 1 || number == 5 || number == 7 || number == 10 || number == 11 ||
           (number >= 13 && number <= 19);
}

}  // namespace

ModeReportValue modeReportValue(uint16_t number, bool ansi, std::optional<bool> currentBit,
                                bool clipboardReadInstalled) noexcept {
    // Tested before the current bit, so these modes report 4 whether or not the caller has a bit
    // for them; ANSI mode 13 with no bit gives 4, not 0.
    if (permanentlyReset(number, ansi)) return ModeReportValue::permanentlyReset;
    if (!currentBit) return ModeReportValue::notRecognized;
    if (!ansi && number == kittyClipboardMode && !clipboardReadInstalled) {
        return ModeReportValue::notRecognized;
    }
    return *currentBit ? ModeReportValue::set : ModeReportValue::reset;
}

void writeModeReport(const ReplySink& reply, uint16_t number, bool ansi,
                     ModeReportValue value) noexcept {
    if (!reply.installed()) return;
    ReplyBuffer<modeReportBufferSize> out;
    out.append(ansi ? "\x1b[" : "\x1b[?");
    out.appendDecimal(number);
    out.append(';');
    out.appendDecimal(static_cast<unsigned>(value));
    out.append("$y");
    // The longest answer, ESC [ ? 65535 ; 4 $ y, is 12 bytes: this always fits.
    if (out.status().ok()) reply(out.view());
}

}  // namespace zaririrovi
