// Keyboard input: key presses through the input-method step and option-as-meta into engine
// key events, releases, and which keys stay with the menus.

#include <QKeyEvent>
#include <algorithm>
#include <cstdint>

#include "TermView/keyboard/KeyMapping.h"
#include "TermView/view/TerminalSurfaceView.h"

namespace TermView {
namespace {

using TermEngine::KeyInput;
using TermEngine::Modifiers;

// Keeps missing text apart from empty text, a difference sendKeyInput relies on when it decides
// whether to insert.
std::optional<std::string> utf8(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return text->toStdString();
}

// More rows than any scrollback holds: a scroll by it reaches the top.
constexpr std::int64_t scrollToTopRows = std::int64_t{1} << 40;

// Shift with Page Up, Page Down, Home or End scrolls the scrollback, as in every Linux terminal.
bool isScrollKey(const QKeyEvent& event) {
    // The keypad flag is masked out, so Home on the keypad counts too. Another modifier beside
    // Shift makes it no scroll key.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier) return false;
    const int key = event.key();
    return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home ||
           key == Qt::Key_End;
}

// Application shortcuts are Ctrl+Shift combinations and the scroll keys; every other key
// belongs to the program.
bool isApplicationShortcut(const QKeyEvent& event) {
    // Alt or Meta may be held as well here, while handleEditShortcut wants exactly Ctrl and Shift.
    const auto held = event.modifiers();
    return (held.testFlag(Qt::ControlModifier) && held.testFlag(Qt::ShiftModifier)) ||
           isScrollKey(event);
}

}  // namespace

// Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press instead of firing a
// shortcut. That is how Ctrl+C reaches the program while Ctrl+Shift+C stays with the menus.
bool TerminalSurfaceView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isApplicationShortcut(*key)) {
            key->accept();
            return true;
        }
    }
    // Tab and Backtab go to the program, not to focus navigation.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

// Each Alt key is tracked by itself, since the event's modifiers say only that some Alt is held,
// and the Meta mode may allow just one side.
void TerminalSurfaceView::noteAltKey(const QKeyEvent& event, bool down) {
    const auto side = KeyMapping::altKeySide(event);
    if (!side) return;
    (*side ? heldAlt_.left : heldAlt_.right) = down;
}

// Claims no key, so sendKey goes on to build and send its event. A result of true would stop it
// there.
bool TerminalSurfaceView::handleTypedText(const QKeyEvent&, const std::optional<std::string>&,
                                          Modifiers) {
    return false;
}

// Resets what belongs to a single press. compositionKeys_ and optionMetaKeys_ are left alone,
// because the matching release still needs them.
void TerminalSurfaceView::clearPerPressState() {
    textFromCurrentKey_.reset();
    handlingKeyDown_ = false;
    inputMethodRejectedCurrentKey_ = false;
    markedTextTouchedInCurrentKey_ = false;
}

// Pressing or releasing Ctrl shows or hides the link under the pointer at once.
void TerminalSurfaceView::noteModifierKey(const QKeyEvent& event, bool down) {
    if (event.key() != Qt::Key_Control) return;
    Qt::KeyboardModifiers held = event.modifiers();
    // Set from the press or release itself, so the result does not depend on whether the event's
    // modifiers already count the key that is changing.
    held.setFlag(Qt::ControlModifier, down);
    refreshHoverLink(held);
}

// A press passes three stages, and the first to take it ends the method: edit shortcuts, Alt as
// Meta, then the input-method step, which gathers the key's text and decides whether a key event
// is sent or the composition swallows it.
void TerminalSurfaceView::keyPressEvent(QKeyEvent* event) {
    noteAltKey(*event, true);
    noteModifierKey(*event, true);
    if (handleEditShortcut(*event)) return;
    // Keys without a reference code share 0xffff in both key sets.
    const int code = static_cast<int>(KeyMapping::referenceKeyCode(*event).value_or(0xffff));
    // Read now, because the commit further down clears the composition.
    const bool wasComposing = hasComposition();
    // A new press forgets an entry whose release was never seen, while a repeat keeps the one its
    // press made.
    if (!event->isAutoRepeat()) optionMetaKeys_.erase(code);
    const auto action = event->isAutoRepeat() ? KeyInput::Action::repeat : KeyInput::Action::press;

    // Alt as Meta: only Alt (Shift may be held), with the mode allowing the Alt key that is down.
    const auto held =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // An Alt held without a seen Alt key press (a synthetic event) counts as the left one.
    const bool leftAlt = heldAlt_.left || !heldAlt_.right;
    // Ctrl+Alt is not taken as Meta, as only Alt may be held of these three, and neither is a
    // press during a composition.
    if (!wasComposing && held == Qt::AltModifier &&
        allowsMeta(optionMetaMode_, leftAlt, heldAlt_.right) &&
        KeyMapping::isKeyboardLayoutInputSource()) {
        const auto text = KeyMapping::printableKeyText(event->text(), false);
        if (text) {
            compositionKeys_.erase(code);
            const auto found = optionMetaKeys_.find(code);
            const std::uint32_t unshifted = found != optionMetaKeys_.end()
                                                ? found->second
                                                : KeyMapping::unshiftedCodepoint(*event);
            // Remembered so that repeats and the release report the same unshifted codepoint as
            // the first press, even if Shift changes in between.
            optionMetaKeys_[code] = unshifted;
            sendKey(*event, action, text, false, unshifted);
            return;
        }
    }

    // The input-method step: the key's own text is what the platform committed for it.
    const InputComposition kept = composition_;
    // Must come before handlingKeyDown_ is set, since it resets that flag too.
    clearPerPressState();
    handlingKeyDown_ = true;
    // With the flag up, commitInputText only gathers the text in textFromCurrentKey_; nothing is
    // sent until the decision below.
    if (!event->text().isEmpty()) commitInputText(event->text(), noTextRange);
    handlingKeyDown_ = false;

    // The commit did not fit. The kept composition is put back, and the code is recorded so that
    // the release is withheld like the press.
    if (inputMethodRejectedCurrentKey_) {
        composition_ = kept;
        compositionKeys_.insert(code);
        updateCompositionOverlay();
        clearPerPressState();
        return;
    }
    // The key counts as part of a composition if there was one before it, is one now, or one was
    // touched during the step.
    const bool composingNow = wasComposing || hasComposition() || markedTextTouchedInCurrentKey_;
    if (composingNow) {
        compositionKeys_.insert(code);
    } else {
        // An entry left from an earlier press would make keyReleaseEvent withhold the release of
        // this ordinary key.
        compositionKeys_.erase(code);
    }
    const auto printable = textFromCurrentKey_
                               ? KeyMapping::printableKeyText(*textFromCurrentKey_, composingNow)
                               : std::nullopt;
    // The composition is still open, so only text that was committed is sent; a key that merely
    // edits the preedit sends nothing.
    if (hasComposition()) {
        if (printable) sendKey(*event, action, printable, true, std::nullopt);
        // Reached with or without sent text, as the preedit may look different now.
        requestRender();
    } else if (composingNow && !printable) {
        // The key took part in a composition and left no printable text, so the program is not
        // told of it.
        requestRender();
    } else {
        sendKey(*event, action, textFromCurrentKey_, composingNow, std::nullopt);
    }
    clearPerPressState();
}

void TerminalSurfaceView::keyReleaseEvent(QKeyEvent* event) {
    noteAltKey(*event, false);
    noteModifierKey(*event, false);
    if (event->isAutoRepeat()) return;  // a repeat is sent as its own press
    const int code = static_cast<int>(KeyMapping::referenceKeyCode(*event).value_or(0xffff));
    std::optional<std::uint32_t> meta;
    if (const auto found = optionMetaKeys_.find(code); found != optionMetaKeys_.end()) {
        meta = found->second;
        // The entry goes with the release, whether or not that release is sent.
        optionMetaKeys_.erase(found);
    }
    // A code in compositionKeys_ belongs to a composition or a rejected commit, and its release is
    // withheld. Erasing it here readies the key for its next press.
    if (compositionKeys_.erase(code) == 0) {
        sendKey(*event, KeyInput::Action::release, std::nullopt, false, meta);
    }
}

// Builds the engine's event for a press, repeat or release. A value in unshiftedCodepoint marks
// the key as Alt as Meta and changes the hook text and the consumed modifiers.
void TerminalSurfaceView::sendKey(const QKeyEvent& event, KeyInput::Action action,
                                  const std::optional<QString>& text, bool composing,
                                  std::optional<std::uint32_t> unshiftedCodepoint) {
    const Modifiers mods = KeyMapping::modifiers(event);
    const auto printable = text ? KeyMapping::printableKeyText(*text, composing) : std::nullopt;
    // Alt as Meta has no hook text, so sendKeyInput cannot fall back to inserting the bare
    // character, which would lose the Alt.
    const auto hookText = unshiftedCodepoint ? std::nullopt : utf8(printable);
    // A release skips the gate and the hooks, so a gate that closed while a key was down does not
    // hold its release back.
    if (action != KeyInput::Action::release) {
        if (userInputGate && !userInputGate()) return;
        if (onUserInput) onUserInput();
        if (handleTypedText(event, hookText, mods)) return;
    }
    KeyInput key;
    key.key = KeyMapping::engineKey(event);
    key.action = action;
    key.mods = mods;
    if (!unshiftedCodepoint) {
        // Shift and Alt went into making the character, so they count as used up: Shift+A yields
        // "A" with Shift consumed.
        key.consumedMods =
            printable ? Modifiers::fromRaw(mods.rawValue & (Modifiers::shift | Modifiers::option))
                      : Modifiers{};
        key.unshiftedCodepoint = KeyMapping::unshiftedCodepoint(event);
    } else {
        // Here Alt acts as Meta and took no part in the text, so only Shift can be consumed.
        key.consumedMods =
            printable ? Modifiers::fromRaw(mods.rawValue & Modifiers::shift) : Modifiers{};
        key.unshiftedCodepoint = *unshiftedCodepoint;
    }
    key.text = utf8(printable);
    key.composing = false;
    key.optionAsMeta = unshiftedCodepoint.has_value();
    if (action != KeyInput::Action::release) expectEcho();
    sendKeyInput(key, hookText, *session_);
    if (keyFanout) keyFanout(key, hookText);
}

void TerminalSurfaceView::scrollTo(ScrollJump jump) {
    // One row less than the grid, so that a row stays in view across pages: 24 rows scroll by 23.
    // At least 1, so a grid of one row still moves.
    const std::int64_t page = std::max<std::int64_t>(1, std::int64_t{grid_.rows} - 1);
    switch (jump) {
        case ScrollJump::pageUp:
            session_->scroll(-page);
            break;
        case ScrollJump::pageDown:
            session_->scroll(page);
            break;
        case ScrollJump::top:
            session_->scroll(-scrollToTopRows);
            break;
        case ScrollJump::bottom:
            session_->scrollToBottom();
            break;
    }
    requestRender();
}

// The text is inserted only when the session did not take the key, and then only for a press or
// repeat that has text; otherwise it would arrive twice.
void TerminalSurfaceView::sendKeyInput(const KeyInput& key, const std::optional<std::string>& text,
                                       const TermSession::TerminalSurfaceSession& session) {
    if (!session.send(key) && key.action != KeyInput::Action::release && text)
        session.insertText(*text);
}

}  // namespace TermView
