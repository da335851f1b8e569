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

void startPrompt(Screen& screen, const SemanticPromptOptions& options) noexcept {
    ScreenCursor& cursor = screen.cursor();
    screen.promptSeen = true;
    cursor.semanticContent = SemanticContent::prompt;
    cursor.semanticEndsAtLine = false;
    const auto kind = options.promptKind();
    const bool continuation =
        kind == SemanticPromptKind::continuation || kind == SemanticPromptKind::secondary;
    cursor.row->set_prompt_kind(continuation ? PromptKind::prompt_continuation
                                             : PromptKind::prompt);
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
        case SemanticPromptAction::fresh_line:
            return freshLine(*this);
        case SemanticPromptAction::new_prompt:
        case SemanticPromptAction::new_command:
            if (Status moved = freshLine(*this); !moved) return moved;
            startPrompt(s, options);
            if (const auto redraw = options.redraw()) inputReporting.promptRedraw = *redraw;
            if (const auto click = options.clickMode()) s.promptClickMode = *click;
            return Status::success();
        case SemanticPromptAction::prompt_start:
            startPrompt(s, options);
            return Status::success();
        case SemanticPromptAction::input_start:
            startInput(s, false);
            return Status::success();
        case SemanticPromptAction::input_start_until_eol:
            startInput(s, true);
            return Status::success();
        case SemanticPromptAction::output_start:
            cursor.semanticContent = SemanticContent::output;
            if (cursor.x == 0 && cursor.row->prompt_kind() != PromptKind::none) {
                cursor.row->set_prompt_kind(PromptKind::none);
            }
            return Status::success();
        case SemanticPromptAction::command_end:
            cursor.semanticContent = SemanticContent::output;
            return Status::success();
    }
    return Status::success();
}

}  // namespace zaririrovi
