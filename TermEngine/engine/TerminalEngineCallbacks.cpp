// The core's host callbacks: replies for the program, and reports turned into engine events.
#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/events/CoreReports.h"
#include "TermEngine/theme/ColorScheme.h"
#include "TermText/text/Utf8Replacing.h"

namespace TermEngine {
namespace {

// The private mode (DEC 2031) under which a program hears when the colour scheme changes.
constexpr std::uint16_t kColorSchemeReportsMode = 2031;

}  // namespace

// Trampolines from the core's C callbacks to the engine (user data). They run inside
// tesselt_terminal_vt_write, so with the engine lock held.
struct CoreCallbacks {
    static TerminalEngine* engine(void* userData) { return static_cast<TerminalEngine*>(userData); }

    static void write(TesseltTerminal, void* userData, const std::uint8_t* bytes,
                      std::size_t length) {
        // Empty writes are dropped here, so neither the transport nor a running capture sees them.
        if (userData != nullptr && length > 0) engine(userData)->handleCoreWrite(bytes, length);
    }
    static void bell(TesseltTerminal, void* userData) {
        if (userData != nullptr) engine(userData)->publish(Event::Bell{});
    }
    static void title(TesseltTerminal, void* userData) {
        if (userData == nullptr) return;
        TerminalEngine& e = *engine(userData);
        // The callback brings no text, so the title is read back from the core. It goes through
        // core_ directly because currentTitle() would take the engine lock, which is already held
        // and not re-entrant.
        e.publish(Event::TitleChanged{e.core_.readText(TESSELT_DATA_TITLE)});
    }
    static void workingDirectory(TesseltTerminal, void* userData) {
        if (userData == nullptr) return;
        TerminalEngine& e = *engine(userData);
        e.publish(Event::PwdChanged{e.core_.readText(TESSELT_DATA_PWD)});
    }
    static void semanticMark(TesseltTerminal, void* userData, const TesseltSemanticPrompt* mark) {
        if (userData != nullptr && mark != nullptr) engine(userData)->handleSemanticMark(*mark);
    }
    static void notification(TesseltTerminal, void* userData,
                             const TesseltDesktopNotification* report) {
        if (userData == nullptr || report == nullptr) return;
        engine(userData)->publish(
            Event::Notification{CoreReports::text(report->title), CoreReports::text(report->body)});
    }
    static void progress(TesseltTerminal, void* userData, const TesseltProgressReport* report) {
        if (userData == nullptr || report == nullptr) return;
        engine(userData)->publish(Event::Progress{CoreReports::progressState(*report)});
    }
    // The size reports (CSI 14, 16, 18 and 19 t, and in-band ones): the pane's grid and the
    // cell size of its last resize (0 before the first), which the core keeps as the grid's
    // pixel size.
    static bool size(TesseltTerminal, void* userData, TesseltSizeReportSize* out) {
        // False leaves the size query without an answer from the host; out is filled only on the
        // path that returns true.
        if (userData == nullptr || out == nullptr) return false;
        const EngineCore& core = engine(userData)->core_;
        const std::uint16_t rows = core.viewportRowCount();
        const std::uint16_t columns = core.columnCount();
        // Also guards the divisions below against a zero divisor.
        if (rows == 0 || columns == 0) return false;
        out->rows = rows;
        out->cols = columns;
        // Integer division recovers the cell size: 800 pixels over 80 columns gives 10. A missing
        // pixel size counts as 0 and gives 0.
        out->cell_width =
            core.readCoreData<std::uint32_t>(TESSELT_DATA_WIDTH_PX).value_or(0) / columns;
        out->cell_height =
            core.readCoreData<std::uint32_t>(TESSELT_DATA_HEIGHT_PX).value_or(0) / rows;
        return true;
    }
    // CSI ? 996 n: dark (1) or light (0) from the background the pane is drawn with.
    static bool colorScheme(TesseltTerminal, void* userData, std::uint32_t* outDark) {
        if (userData == nullptr || outDark == nullptr) return false;
        const RGB background = engine(userData)->core_.effectiveDefaultColors().second;
        *outDark = colorSchemeOf(background) == ColorScheme::dark ? 1 : 0;
        return true;
    }
    // A pane's size is its window's: requests to resize (CSI 8 t, and 80/132-column switching,
    // which the core asks of a host that takes requests instead of resizing itself) are declined.
    static void resizeRequest(TesseltTerminal, void*, const TesseltResizeRequest*) {}
    static void clipboardWrite(TesseltTerminal, void* userData,
                               const TesseltClipboardWriteRequest* request) {
        if (request == nullptr) return;
        if (userData == nullptr) {
            // Without an engine there is nobody to take the text, yet the request still gets an
            // answer.
            CoreReports::answerClipboard(*request, TESSELT_CLIPBOARD_WRITE_UNSUPPORTED);
            return;
        }
        CoreReports::ClipboardDecision decision = CoreReports::clipboardDecision(*request);
        if (decision.text)
            engine(userData)->publish(Event::ClipboardWrite{std::move(*decision.text)});
        // Accepted and refused requests both end here. The status was decided along with the text,
        // so it does not depend on whether onEvent has a listener.
        CoreReports::answerClipboard(*request, decision.status);
    }
};

// Called from the constructor body, when all members already exist. The user data is this object's
// address, which stays valid because the engine can be neither copied nor moved. A refused option
// throws EngineError out of the constructor.
void TerminalEngine::installCoreCallbacks() {
    auto set = [this](TesseltTerminalOption option, const void* value) {
        setCoreOption(option, value);
    };
    set(TESSELT_OPT_USERDATA, this);
    set(TESSELT_OPT_WRITE, reinterpret_cast<const void*>(&CoreCallbacks::write));
    set(TESSELT_OPT_BELL, reinterpret_cast<const void*>(&CoreCallbacks::bell));
    set(TESSELT_OPT_TITLE_CHANGED, reinterpret_cast<const void*>(&CoreCallbacks::title));
    set(TESSELT_OPT_PWD_CHANGED, reinterpret_cast<const void*>(&CoreCallbacks::workingDirectory));
    set(TESSELT_OPT_SEMANTIC_PROMPT, reinterpret_cast<const void*>(&CoreCallbacks::semanticMark));
    set(TESSELT_OPT_DESKTOP_NOTIFICATION,
        reinterpret_cast<const void*>(&CoreCallbacks::notification));
    set(TESSELT_OPT_PROGRESS, reinterpret_cast<const void*>(&CoreCallbacks::progress));
    set(TESSELT_OPT_CLIPBOARD_WRITE, reinterpret_cast<const void*>(&CoreCallbacks::clipboardWrite));
    set(TESSELT_OPT_CLIPBOARD_LIMIT, &kClipboardByteLimit);
    set(TESSELT_OPT_SIZE, reinterpret_cast<const void*>(&CoreCallbacks::size));
    set(TESSELT_OPT_RESIZE_REQUEST, reinterpret_cast<const void*>(&CoreCallbacks::resizeRequest));
    set(TESSELT_OPT_COLOR_SCHEME, reinterpret_cast<const void*>(&CoreCallbacks::colorScheme));
}

void TerminalEngine::receiveUnrecognizedSequence(TesseltTerminal, void* userData,
                                                 const TesseltUnrecognizedSequence* sequence) {
    if (userData != nullptr && sequence != nullptr) {
        static_cast<TerminalEngine*>(userData)->commandLine_.receiveShellCommandHint(*sequence);
    }
}

// Without a listener the event is dropped, not queued; resetForRelaunch relies on this when it
// takes onEvent away for the length of the reset.
void TerminalEngine::publish(Event::Payload payload) {
    if (onEvent) onEvent(Event{std::move(payload)});
}

// Single exit for bytes the core sends towards the program. A running capture takes precedence
// over both links, so captured bytes are not sent from here.
void TerminalEngine::handleCoreWrite(const std::uint8_t* bytes, std::size_t length) {
    if (!inputCapture_) {
        // Only what is written while output is fed counts as a reply. Other writes, and replies
        // when no replyToPTY is set, go to writeToPTY.
        if (feedingOutput_ && replyToPTY) replyToPTY(Bytes(bytes, length));
        else if (writeToPTY) writeToPTY(Bytes(bytes, length));
        return;
    }
    InputCapture& capture = *inputCapture_;
    // Once overflowed, a capture stays so; a later, shorter chunk must not be appended after a
    // gap.
    if (capture.overflowed) return;
    // The subtraction cannot wrap, since the held bytes never exceed the limit. With 1,048,570
    // bytes held, 6 remain, so a chunk of 10 is dropped whole and marks the overflow.
    if (kInputCaptureLimit - capture.bytes.size() < length) {
        capture.overflowed = true;
        return;
    }
    capture.bytes.append(reinterpret_cast<const char*>(bytes), length);
}

void TerminalEngine::reportColorSchemeChange(ColorScheme scheme) {
    // An unreadable mode counts as off, so a program that did not ask gets no report.
    if (!core_.modeValue(kColorSchemeReportsMode).value_or(false)) return;
    const std::string_view report = colorSchemeReport(scheme);
    handleCoreWrite(reinterpret_cast<const std::uint8_t*>(report.data()), report.size());
}

std::uint64_t TerminalEngine::commandOutputNumber() const {
    const std::uint64_t marks = commandMarks_.load(std::memory_order_relaxed);
    // An odd value means output is going on: 5 is command 2 running and gives 2, while 4 is
    // command 2 ended and gives 0.
    return (marks & 1) != 0 ? marks / 2 : 0;
}

std::uint64_t TerminalEngine::commandsEndedThrough() const {
    const std::uint64_t marks = commandMarks_.load(std::memory_order_relaxed);
    // The command still running is left out: 5 gives 2 - 1 = 1, and 4 gives 2. At 0 no command has
    // started and the result is 0.
    return marks / 2 - (marks & 1);
}

// Runs with the engine lock held, so the separate load and store of commandMarks_ cannot lose an
// update. The counter is atomic for commandOutputNumber and commandsEndedThrough, which read it
// without the lock.
void TerminalEngine::handleSemanticMark(const TesseltSemanticPrompt& mark) {
    ++folds_.state().promptEvents;
    // A prompt ends the command before it as its end mark does (a shell that printed none).
    const std::uint64_t marks = commandMarks_.load(std::memory_order_relaxed);
    if (mark.kind == TESSELT_SEMANTIC_OUTPUT_STARTED) {
        // Sets the running bit and adds one command. From 2 (command 1 ended) it gives 3 + 2 = 5,
        // command 2 running. From 3 (command 1 still running, no end mark) it also gives 5, so the
        // missed end does not upset the numbering.
        commandMarks_.store((marks | 1) + 2, std::memory_order_relaxed);
    } else if (mark.kind == TESSELT_SEMANTIC_PROMPT_STARTED ||
               mark.kind == TESSELT_SEMANTIC_COMMAND_ENDED) {
        // Clears only the running bit, so an end mark followed by a prompt ends the command once:
        // 5 becomes 4 and stays 4.
        commandMarks_.store(marks & ~std::uint64_t{1}, std::memory_order_relaxed);
    }
    switch (mark.kind) {
        case TESSELT_SEMANTIC_PROMPT_STARTED:
            commandLine_.settleShellCommandHint(false);
            publish(Event::PromptStarted{});
            return;
        case TESSELT_SEMANTIC_INPUT_STARTED:
            // The start of input is the one mark that settles the hint with true; a prompt or a
            // command's end passes false.
            commandLine_.settleShellCommandHint(true);
            publish(Event::InputStarted{});
            return;
        case TESSELT_SEMANTIC_OUTPUT_STARTED: {
            std::string command = CoreReports::text(mark.command_line);
            // Taken even when the mark brings its own command line, which wins unless it is empty.
            // With neither, the event carries an empty string.
            std::optional<std::string> hinted = commandLine_.takeHintedCommandLine();
            folds_.noteCommandStarted();
            if (command.empty() && hinted) command = std::move(*hinted);
            publish(Event::CommandStarted{std::move(command)});
            return;
        }
        case TESSELT_SEMANTIC_COMMAND_ENDED: {
            commandLine_.settleShellCommandHint(false);
            const std::optional<std::int32_t> exitCode =
                mark.exit_status_present != 0 ? std::optional(mark.exit_status) : std::nullopt;
            // The folds record the end before the event goes out, just as they record the start
            // above.
            folds_.noteCommandFinished(exitCode);
            publish(Event::CommandFinished{exitCode});
            return;
        }
        // Other kinds of mark publish nothing and leave commandMarks_ as it was, but they have
        // already been counted in promptEvents.
        default:
            return;
    }
}

}  // namespace TermEngine
