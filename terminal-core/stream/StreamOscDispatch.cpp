// The OSC table: each typed OSC command to its handler or host slot.
#include "base/CoreLog.h"
#include "osc/OscUtf8.h"
#include "stream/TerminalStreamHandler.h"

namespace zaririrovi {

// Each case returns by itself, and there is no default, so a compiler that checks enum switches
// can point out a kind that was added without a case. The pointer from get() is dereferenced
// untested, so the type asked for must be the one that belongs to the kind.
void TerminalStreamHandler::oscDispatch(const OscCommand& command) noexcept {
    switch (command.kind()) {
        case OscCommandKind::invalid:
            logMessage(LogLevel::warning, LogScope::stream, "invalid OSC, should never happen");
            return;
        case OscCommandKind::changeWindowTitle: {
            const auto& title = *command.get<osc::ChangeWindowTitle>();
            // The whole title is checked before windowTitle cuts it to the length limit at a
            // character boundary. An invalid title leaves the current one in place, and
            // titleChanged is not called.
            if (validateUtf8(title.title)) {
                windowTitle(title);
            } else {
                logInvalidTitle();
            }
            return;
        }
        case OscCommandKind::changeWindowIcon:
            logIgnoredIconChange(*command.get<osc::ChangeWindowIcon>());
            return;
        case OscCommandKind::semanticPrompt:
            semanticPrompt(*command.get<osc::SemanticPrompt>());
            return;
        case OscCommandKind::clipboardContents:
            clipboardContents(*command.get<osc::ClipboardContents>());
            return;
        case OscCommandKind::reportPwd: reportPwd(*command.get<osc::ReportPwd>()); return;
        case OscCommandKind::mouseShape: mouseShape(*command.get<osc::MouseShape>()); return;
        case OscCommandKind::colorOperation:
            colorOperation(*command.get<osc::ColorOperation>());
            return;
        case OscCommandKind::kittyColorProtocol:
            kittyColorProtocol(*command.get<osc::KittyColorProtocol>());
            return;
        case OscCommandKind::showDesktopNotification:
            // Without a callback the notification is dropped with no log entry.
            if (host.desktopNotification) {
                const auto& notification = *command.get<osc::ShowDesktopNotification>();
                host.desktopNotification({notification.title, notification.body});
            }
            return;
        case OscCommandKind::hyperlinkStart:
            startHyperlink(*command.get<osc::HyperlinkStart>());
            return;
        case OscCommandKind::hyperlinkEnd: endHyperlink(); return;
        case OscCommandKind::conemuProgressReport:
            if (host.progressReport) {
                const auto& report = *command.get<osc::ConemuProgressReport>();
                // The record has no optional field: a report with progress 40 carries 40, one
                // without progress carries ProgressRecord::absent.
                host.progressReport({report.state, report.progress.value_or(ProgressRecord::absent)});
            }
            return;
        case OscCommandKind::kittyClipboardProtocol:
            kittyClipboard(*command.get<osc::KittyClipboardProtocol>());
            return;
        case OscCommandKind::dragAndDrop: dragAndDrop(*command.get<osc::DragAndDrop>()); return;
        case OscCommandKind::programStatus:
            agentStatus(*command.get<osc::ProgramStatus>());
            return;
        case OscCommandKind::unknown: unhandledOsc(*command.get<osc::Unknown>()); return;
        // These kinds are recognised but have no effect here. They are not logged and, unlike
        // unknown commands, do not reach the host's unhandledSequence callback.
        case OscCommandKind::conemuSleep:
        case OscCommandKind::conemuShowMessageBox:
        case OscCommandKind::conemuChangeTabTitle:
        case OscCommandKind::conemuWaitInput:
        case OscCommandKind::conemuGuimacro:
        case OscCommandKind::conemuRunProcess:
        case OscCommandKind::conemuOutputEnvironmentVariable:
        case OscCommandKind::conemuXtermEmulation:
        case OscCommandKind::conemuComment:
        case OscCommandKind::kittyTextSizing:
        case OscCommandKind::hierarchicalContext:
        case OscCommandKind::kittyNotification: return;
    }
}

// Hands an unknown command to the host, or drops it silently when no callback is set.
void TerminalStreamHandler::unhandledOsc(const osc::Unknown& command) noexcept {
    if (!host.unhandledSequence) return;
    UnhandledSequenceRecord record;
    record.kind = UnhandledSequenceRecord::Kind::osc;
    // Passed along with the data so that the host can tell a cut payload from a complete one.
    record.truncated = command.truncated;
    record.data = command.data;
    // Lets a host that answers the sequence end its reply with the same terminator the program
    // used.
    record.terminatedByBel = command.terminatedByBel;
    host.unhandledSequence(record);
}

}  // namespace zaririrovi
