// The OSC table: each typed OSC command to its handler or host slot.
#include "base/CoreLog.h"
#include "osc/OscUtf8.h"
#include "stream/TerminalStreamHandler.h"

namespace zaririrovi {

void TerminalStreamHandler::oscDispatch(const OscCommand& command) noexcept {
    switch (command.kind()) {
        case OscCommandKind::invalid:
            logMessage(LogLevel::warning, LogScope::stream, "invalid OSC, should never happen");
            return;
        case OscCommandKind::change_window_title: {
            const auto& title = *command.get<osc::ChangeWindowTitle>();
            if (validateUtf8(title.title)) {
                windowTitle(title);
            } else {
                logInvalidTitle();
            }
            return;
        }
        case OscCommandKind::change_window_icon:
            logIgnoredIconChange(*command.get<osc::ChangeWindowIcon>());
            return;
        case OscCommandKind::semantic_prompt:
            semanticPrompt(*command.get<osc::SemanticPrompt>());
            return;
        case OscCommandKind::clipboard_contents:
            clipboardContents(*command.get<osc::ClipboardContents>());
            return;
        case OscCommandKind::report_pwd: reportPwd(*command.get<osc::ReportPwd>()); return;
        case OscCommandKind::mouse_shape: mouseShape(*command.get<osc::MouseShape>()); return;
        case OscCommandKind::color_operation:
            colorOperation(*command.get<osc::ColorOperation>());
            return;
        case OscCommandKind::kitty_color_protocol:
            kittyColorProtocol(*command.get<osc::KittyColorProtocol>());
            return;
        case OscCommandKind::show_desktop_notification:
            if (host.desktopNotification) {
                const auto& notification = *command.get<osc::ShowDesktopNotification>();
                host.desktopNotification({notification.title, notification.body});
            }
            return;
        case OscCommandKind::hyperlink_start:
            startHyperlink(*command.get<osc::HyperlinkStart>());
            return;
        case OscCommandKind::hyperlink_end: endHyperlink(); return;
        case OscCommandKind::conemu_progress_report:
            if (host.progressReport) {
                const auto& report = *command.get<osc::ConemuProgressReport>();
                host.progressReport({report.state, report.progress.value_or(ProgressRecord::absent)});
            }
            return;
        case OscCommandKind::kitty_clipboard_protocol:
            kittyClipboard(*command.get<osc::KittyClipboardProtocol>());
            return;
        case OscCommandKind::drag_and_drop: dragAndDrop(*command.get<osc::DragAndDrop>()); return;
        case OscCommandKind::program_status:
            agentStatus(*command.get<osc::ProgramStatus>());
            return;
        case OscCommandKind::unknown: unhandledOsc(*command.get<osc::Unknown>()); return;
        case OscCommandKind::conemu_sleep:
        case OscCommandKind::conemu_show_message_box:
        case OscCommandKind::conemu_change_tab_title:
        case OscCommandKind::conemu_wait_input:
        case OscCommandKind::conemu_guimacro:
        case OscCommandKind::conemu_run_process:
        case OscCommandKind::conemu_output_environment_variable:
        case OscCommandKind::conemu_xterm_emulation:
        case OscCommandKind::conemu_comment:
        case OscCommandKind::kitty_text_sizing:
        case OscCommandKind::hierarchical_context:
        case OscCommandKind::kitty_notification: return;
    }
}

void TerminalStreamHandler::unhandledOsc(const osc::Unknown& command) noexcept {
    if (!host.unhandledSequence) return;
    UnhandledSequenceRecord record;
    record.kind = UnhandledSequenceRecord::Kind::osc;
    record.truncated = command.truncated;
    record.data = command.data;
    record.terminatedByBel = command.terminatedByBel;
    host.unhandledSequence(record);
}

}  // namespace zaririrovi
