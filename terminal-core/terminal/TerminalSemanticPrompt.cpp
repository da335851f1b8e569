// OSC 133 marks on the terminal: the cursor's semantic content, the row's prompt marker and
// the prompt options the shell asks for.
#include "osc/OscSemanticPrompt.h"
#include "terminal/Terminal.h"

namespace zaririrovi {
namespace {

// A new line unless the cursor already stands at the start of its line.
Status freshLine(Terminal& terminal) noexcept {
    const ScreenCursor& cursor = terminal.screen().cursor();
    const uint16_t lineStart = cursor.x < terminal.region.left ? 0 : terminal.region.left;
    if (cursor.x == lineStart) return Status::success();
    terminal.carriageReturn();  // also clears the pending wrap
    return terminal.index();
}

// The row's prompt marker is drawn (and read by the render state): a change makes it dirty.
void markRow(Row& row, PromptKind kind) noexcept {
    if (row.prompt_kind() == kind) return;
    row.set_prompt_kind(kind);
    row.set_dirty(true);
}

void startPrompt(Screen& screen, const SemanticPromptOptions& options) noexcept {
    ScreenCursor& cursor = screen.cursor();
    screen.promptSeen = true;
    cursor.semanticContent = SemanticContent::prompt;
    cursor.semanticEndsAtLine = false;
    const auto kind = options.promptKind();
    const bool continuation =
        kind == SemanticPromptKind::continuation || kind == SemanticPromptKind::secondary;
    markRow(*cursor.row, continuation ? PromptKind::promptContinuation : PromptKind::prompt);
}

void startInput(Screen& screen, bool untilEndOfLine) noexcept {
    screen.promptSeen = true;
    screen.cursor().semanticContent = SemanticContent::input;
    screen.cursor().semanticEndsAtLine = untilEndOfLine;
}

}  // namespace

Status Terminal::semanticPrompt(const osc::SemanticPrompt& command) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    const SemanticPromptOptions options(command.options);
    switch (command.action) {
        case SemanticPromptAction::freshLine:
            return freshLine(*this);
        case SemanticPromptAction::newPrompt:
        case SemanticPromptAction::newCommand:
            if (Status moved = freshLine(*this); !moved) return moved;
            startPrompt(s, options);
            if (const auto redraw = options.redraw()) inputReporting.promptRedraw = *redraw;
            if (const auto click = options.clickMode()) s.promptClickMode = *click;
            return Status::success();
        case SemanticPromptAction::promptStart:
            startPrompt(s, options);
            return Status::success();
        case SemanticPromptAction::inputStart:
            startInput(s, false);
            return Status::success();
        case SemanticPromptAction::inputStartUntilEol:
            startInput(s, true);
            return Status::success();
        case SemanticPromptAction::outputStart:
            cursor.semanticContent = SemanticContent::output;
            if (cursor.x == 0) markRow(*cursor.row, PromptKind::none);
            return Status::success();
        case SemanticPromptAction::commandEnd:
            cursor.semanticContent = SemanticContent::output;
            return Status::success();
    }
    return Status::success();
}

}  // namespace zaririrovi
