// Mode set, reset, save and restore, the reports and replies, and the OSC 72 and OSC 7501
// handlers.
#include <array>
#include <type_traits>
#include <variant>

#include "base/CoreLog.h"
#include "parser/CsiWarning.h"
#include "reply/AgentStatusReply.h"
#include "reply/DeviceAttributes.h"
#include "reply/DeviceStatusReport.h"
#include "reply/ModeReport.h"
#include "reply/SizeReport.h"
#include "reply/XtversionReport.h"
#include "stream/TerminalStreamHandler.h"
#include "terminal/Terminal.h"

namespace zaririrovi {
namespace {

// Gives the label under which a failed mode change is reported. Restore leaves the switch by
// break, so the last return serves it and also gives the function a result on every path.
std::string_view modeActionName(CsiCommand::ModeAction action) noexcept {
    switch (action) {
        case CsiCommand::ModeAction::set:
            return "set_mode";
        case CsiCommand::ModeAction::reset:
            return "reset_mode";
        case CsiCommand::ModeAction::save:
            return "save_mode";
        case CsiCommand::ModeAction::restore:
            break;
    }
    return "restore_mode";
}

}  // namespace

// The visitor's branch is chosen at compile time for each alternative of the command. Alternatives
// that are neither a mode nor a report command end in the last branch, which logs their index and
// changes nothing.
void TerminalStreamHandler::modeOrReport(const CsiCommand& command) noexcept {
    std::visit(
        [this, &command](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, CsiCommand::Modes>) {
                applyModes(value);
            } else if constexpr (std::is_same_v<T, CsiCommand::RequestMode>) {
                reportMode(value.number, value.ansi);
            } else if constexpr (std::is_same_v<T, CsiCommand::DeviceAttributes>) {
                deviceAttributes(value.kind);
            } else if constexpr (std::is_same_v<T, CsiCommand::DeviceStatusReport>) {
                deviceStatusReport(value.request);
            } else if constexpr (std::is_same_v<T, CsiCommand::ReportXtversion>) {
                reportXtversion();
            } else {
                logMessage(LogLevel::warning, LogScope::stream,
                           "not a mode or report command, index=", command.value.index());
            }
        },
        command.value);
}

// Handles the numbers in order and each on its own: with an unknown second number out of three,
// the first and third are still applied. A failed setMode does not end the loop either, as its
// result is dropped after the succeeded() call.
void TerminalStreamHandler::applyModes(const CsiCommand::Modes& command) noexcept {
    for (size_t i = 0; i < command.numbers.size(); ++i) {
        const std::optional<uint16_t> key = command.modeKey(i);
        const std::optional<Mode> mode = key ? modeFromKey(*key) : std::nullopt;
        if (!mode) {
            logCsiWarning(command.unknownModeWarning(i), CsiSequence{}, *logOnce);
            continue;
        }
        switch (command.action) {
            case CsiCommand::ModeAction::set:
            case CsiCommand::ModeAction::reset: {
                const bool enabled = command.action == CsiCommand::ModeAction::set;
                (void)succeeded(setMode(*mode, enabled), modeActionName(command.action));
                break;
            }
            case CsiCommand::ModeAction::save:
                // Saving goes straight to the stored modes, with no host call and no report;
                // restoring goes through setMode and has its effects.
                terminal_->modes.save(*mode);
                break;
            case CsiCommand::ModeAction::restore:
                restoreMode(*mode);
                break;
        }
    }
}

// Changes the terminal first, then tells the host, then sends the reports that enabling a mode
// triggers. A failure is returned to the caller, which supplies the label for it.
Status TerminalStreamHandler::setMode(Mode mode, bool enabled) noexcept {
    Terminal& terminal = *terminal_;
    if (mode == Mode::synchronizedOutput) {
        // Only the bit and the host: no other side effect, and no call when nothing changes.
        if (terminal.modes.get(mode) == enabled) return Status::success();
        // The bit is stored before the host is called, so a callback that reads the mode finds the
        // new value.
        terminal.modes.set(mode, enabled);
        if (host.synchronizedOutputChanged) host.synchronizedOutputChanged(enabled);
        return Status::success();
    }
    // Column switching resizes the terminal, which ends synchronized output: the host hears of
    // that too, or it would wait for an end that the program will never send again.
    const bool synchronized = terminal.modes.get(Mode::synchronizedOutput);
    // The synchronized output bit has to be read before this call, because afterwards its old
    // value is gone and the change could not be noticed.
    const Status changed = terminal.setMode(mode, enabled);
    if (synchronized && !terminal.modes.get(Mode::synchronizedOutput) &&
        host.synchronizedOutputChanged) {
        // Comes before the status check, so the host also hears of the end when the mode change
        // cleared the bit and then failed.
        host.synchronizedOutputChanged(false);
    }
    // From here on the change has succeeded; a failed one asks for no resize and sends no report.
    if (!changed) return changed;
    // A host that sizes the grid is asked for the width the switch kept from resizing.
    if (mode == Mode::columns132 && !terminal.columnSwitchResizes &&
        terminal.modes.get(Mode::allowColumnSwitch) && host.resizeRequest) {
        // On a terminal of 24 rows, setting the mode asks for 24 rows by 132 columns and resetting
        // it for 24 by 80.
        const auto columns = static_cast<uint16_t>(enabled ? 132 : 80);
        host.resizeRequest(ResizeRequestRecord{0, terminal.rows(), columns});
    }
    // Neither report compares with the old value, so enabling a mode that is already on sends its
    // report again. Disabling sends nothing.
    if (enabled && mode == Mode::statusReportOnSet) sendStatus999();
    if (enabled && mode == Mode::inBandSizeReports) sendInBandSizeReport();
    return Status::success();
}

// The saved value passes through setMode, so a restore notifies the host and sends reports just as
// a set or reset does.
void TerminalStreamHandler::restoreMode(Mode mode) noexcept {
    (void)succeeded(setMode(mode, terminal_->modes.getSaved(mode)),
                    modeActionName(CsiCommand::ModeAction::restore));
}

void TerminalStreamHandler::reportMode(uint16_t number, bool ansi) noexcept {
    const std::optional<Mode> mode = lookupMode(number, ansi);
    // An unknown number leaves this empty instead of false, which keeps an unknown mode apart from
    // one that is off. The reply is written in both cases.
    const std::optional<bool> current =
        mode ? std::optional<bool>(terminal_->reportedMode(*mode)) : std::nullopt;
    writeModeReport(host.writePty, number, ansi,
                    modeReportValue(number, ansi, current, static_cast<bool>(host.clipboardRead)));
}

// Without the host callback there is no reply at all, not even one with default attributes.
void TerminalStreamHandler::deviceAttributes(DeviceAttributesKind kind) noexcept {
    if (!host.deviceAttributesQuery) return;
    DeviceAttributes attributes;
    // When the callback returns false, anything it has already filled in is discarded in favour of
    // the defaults.
    if (!host.deviceAttributesQuery(attributes)) attributes = DeviceAttributes{};
    if (attributes.features.size() > DeviceAttributes::maxFeatures) {
        // Keeps the leading features and drops the rest. The size test above is needed because
        // first() may not be asked for more elements than the span has.
        attributes.features = attributes.features.first(DeviceAttributes::maxFeatures);
    }
    writeDeviceAttributes(host.writePty, kind, attributes, terminal_->allocator());
}

// A request that matches none of the cases leaves the switch without a reply.
void TerminalStreamHandler::deviceStatusReport(uint16_t request) noexcept {
    const Terminal& terminal = *terminal_;
    switch (static_cast<DeviceStatusRequest>(request)) {
        case DeviceStatusRequest::operatingStatus:
            writeOperatingStatus(host.writePty);
            break;
        case DeviceStatusRequest::cursorPosition:
        case DeviceStatusRequest::decCursorPosition: {
            const ScreenCursor& cursor = terminal_->screen().cursor();
            // The raw cursor position goes out together with the origin mode and the top and left
            // margins, so the adjustment is left to writeCursorPosition. Both request forms share
            // this path and differ only in the last argument.
            CursorPositionInput position;
            position.x = cursor.x;
            position.y = cursor.y;
            position.originMode = terminal.modes.get(Mode::origin);
            position.topMargin = terminal.region.top;
            position.leftMargin = terminal.region.left;
            writeCursorPosition(host.writePty, position,
                                request == static_cast<uint16_t>(DeviceStatusRequest::decCursorPosition));
            break;
        }
        case DeviceStatusRequest::colorScheme:
            // A host without the callback is treated like one whose callback returns no scheme.
            writeColorSchemeReport(host.writePty, host.colorSchemeQuery
                                                      ? host.colorSchemeQuery()
                                                      : std::nullopt);
            break;
        case DeviceStatusRequest::status999:
            sendStatus999();
            break;
    }
}

void TerminalStreamHandler::reportXtversion() noexcept {
    writeXtversion(host.writePty, host.xtversionName ? host.xtversionName() : std::string_view{});
}

// Serves both the explicit status request and the enabling of statusReportOnSet, so the two send
// the same report.
void TerminalStreamHandler::sendStatus999() noexcept {
    writeStatus999(host.writePty, terminal_->flags.test(TerminalFlags::colorSchemeBit));
}

void TerminalStreamHandler::sendInBandSizeReport() noexcept {
    writeInBandSizeReport(host.writePty, host.sizeQuery ? host.sizeQuery() : std::nullopt);
}

// The handler is given writePty for its own replies; the host callback receives only the resulting
// event, as its numeric value, and is skipped when there is none.
void TerminalStreamHandler::dragAndDrop(const osc::DragAndDrop& command) noexcept {
    const std::optional<DndEvent> event = terminal_->dragAndDrop().handle(
        command.head, command.tail, command.terminatedByBel, host.writePty);
    if (event && host.dragAndDropEvent) host.dragAndDropEvent(static_cast<uint8_t>(*event));
}

void TerminalStreamHandler::agentStatus(const osc::ProgramStatus& command) noexcept {
    if (!command.report) {
        // The capability query is answered even without an agentStatus callback, since the reply
        // states whether there is one. A report, by contrast, is dropped in that case.
        writeAgentStatusCapability(host.writePty, static_cast<bool>(host.agentStatus),
                                   command.terminatedByBel);
        return;
    }
    if (!host.agentStatus) return;
    // Both buffers must outlive the host call below. They end with this method, so a view into
    // them is valid only during the callback.
    std::array<char, kAgentStatusMaxTitle> title;
    std::array<char, kAgentStatusMaxMessage> message;
    host.agentStatus(agentStatusReport(command.payload, command.state, title, message));
}

}  // namespace zaririrovi
