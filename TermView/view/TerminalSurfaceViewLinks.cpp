// Links under the pointer (shown while Ctrl is held, opened with a Ctrl-click), copy, the
// guarded paste, select all, prompt navigation and clearing the screen.

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QSysInfo>
#include <QTimer>

#include "TermView/links/LinkOpener.h"
#include "TermView/links/LinkPolicy.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "TermView/view/ViewPrompts.h"

namespace TermView {

// A null opener is replaced by the default one, so openLink can use linkOpener_ without a test.
// setPrompts does the same for prompts_.
void TerminalSurfaceView::setLinkOpener(std::shared_ptr<LinkOpener> opener) {
    linkOpener_ = opener ? std::move(opener) : std::make_shared<LinkOpener>();
}

void TerminalSurfaceView::setPrompts(std::shared_ptr<ViewPrompts> prompts) {
    prompts_ = prompts ? std::move(prompts) : std::make_shared<ViewPrompts>();
}

// ---- Hovered link ----

void TerminalSurfaceView::refreshHoverLink(Qt::KeyboardModifiers modifiers) {
    const QWidget* top = window();
    // Ctrl held in an inactive window shows no link. Each case that does not reach the lookup
    // falls to the end, which clears the link shown before.
    if (modifiers.testFlag(Qt::ControlModifier) && top && top->isActiveWindow()) {
        const QPointF inside = mapFromGlobal(QCursor::pos());
        if (rect().contains(inside.toPoint())) {
            const QPointF pixel = pixelPoint(inside);
            const GridPoint point = gridPoint(pixel.x(), pixel.y());
            updateHoverLink(link(point.column, point.row));
            return;
        }
    }
    updateHoverLink(std::nullopt);
}

std::optional<TermEngine::TerminalLink> TerminalSurfaceView::link(std::int64_t column,
                                                                  std::int64_t row) {
    return session_->link(column, row);
}

void TerminalSurfaceView::updateHoverLink(const std::optional<TermEngine::TerminalLink>& link) {
    // Moving along the same link ends here, without another frame or label update.
    if (link == hoverLink_) return;
    hoverLink_ = link;
    // The highlight holds 16-bit numbers. A link at row -1 or column 70000 keeps its label and
    // cursor but gets no highlight, as a cast would wrap to another cell.
    const auto inRange = [](std::int64_t value) { return value >= 0 && value <= 65535; };
    if (link && inRange(link->row) && inRange(link->startCol) && inRange(link->endCol)) {
        drawing_->setLinkHighlight(TermRender::LinkHighlight{
            static_cast<std::uint16_t>(link->row), static_cast<std::uint16_t>(link->startCol),
            static_cast<std::uint16_t>(link->endCol)});
    } else {
        drawing_->setLinkHighlight(std::nullopt);
    }
    if (link) {
        showLabel(QString::fromStdString(link->url));
        setCursor(Qt::PointingHandCursor);
    } else {
        linkLabel_->hide();
        setCursor(Qt::IBeamCursor);
    }
    // The highlight is part of the drawn frame, so it appears or goes away only with a new one.
    setForceFrame(true);
}

// The policy sorts the text into three cases: refused with a beep, opened after a question, or
// opened directly. The question shows the text as found, while the URL that is opened is the one
// the policy returned.
void TerminalSurfaceView::openLink(const QString& text) {
    const auto decision = LinkPolicy::decide(text, QSysInfo::machineHostName());
    if (!decision) {
        prompts_->beep();
        return;
    }
    if (decision->needsConfirmation &&
        !prompts_->confirm(
            this, ViewPrompts::Question{tr("Open this %1: link?").arg(decision->scheme), text,
                                        tr("Open"), tr("Cancel")})) {
        return;
    }
    linkOpener_->open(decision->url);
}

// ---- Paste ----

void TerminalSurfaceView::pasteFromPasteboard(QClipboard::Mode mode) {
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty()) paste(text.toStdString());
}

void TerminalSurfaceView::paste(const std::string& text) {
    paste(text, [this] { return confirmUnsafePaste(); });
}

// Tries an unforced paste first. If the session refuses it, the user is asked and the text is sent
// with the second argument set. The gate is asked at the start and again after the question, as
// its answer may have changed meanwhile.
void TerminalSurfaceView::paste(const std::string& text, const std::function<bool()>& confirm) {
    if (!inputGateAdmits()) {
        prompts_->beep();
        return;
    }
    if (onUserInput) onUserInput();
    // Taken before the question, to be compared after it: while the dialog is open the program may
    // end, and the confirmed text would reach whatever runs next.
    const auto program = session_->currentProgram();
    // True means the session took the text, and no question is needed.
    if (session_->paste(text, false)) return;
    // Refused as unsafe: only the user's word sends it, and only to the same program.
    if (!confirm()) return;
    if (!admitUserInput()) return;
    if (session_->currentProgram() != program) return;
    session_->paste(text, true);
}

bool TerminalSurfaceView::confirmUnsafePaste() {
    return prompts_->confirm(
        this,
        ViewPrompts::Question{tr("Paste text that can run commands?"),
                              tr("The clipboard contains line breaks or control sequences. Pasting "
                                 "it may run commands immediately."),
                              tr("Paste"), tr("Cancel")});
}

// ---- Copy ----

std::optional<std::string> TerminalSurfaceView::accessibilityReadingText() const {
    // A reading range with length 0 is only a caret, so copying falls through to the session's
    // selection.
    if (accessibilityReadingRange_ && accessibilityReadingRange_->length >= 1) {
        const auto text = accessibilityText_.string(*accessibilityReadingRange_);
        // A reading range without text yields nothing; it does not fall back to a selection the
        // user did not mean.
        if (!text) return std::nullopt;
        return QString::fromStdU16String(*text).toStdString();
    }
    return session_->selectionText();
}

// With nothing to copy it beeps and leaves the clipboard's content as it is.
void TerminalSurfaceView::copySelection() {
    const auto text = accessibilityReadingText();
    if (!text || text->empty()) {
        prompts_->beep();
        return;
    }
    copyToPasteboard(*text);
}

void TerminalSurfaceView::copyToPasteboard(const std::string& text, QClipboard::Mode mode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Platforms without a primary selection return here, so callers may pass that mode without a
    // test.
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return;
    clipboard->setText(QString::fromStdString(text), mode);
}

void TerminalSurfaceView::selectAll() {
    session_->selectAll();
    requestRender();
    // The platform's selection buffer follows every selection, as it follows a drag.
    if (const auto text = session_->selectionText(); text && !text->empty())
        copyToPasteboard(*text, QClipboard::Selection);
}

bool TerminalSurfaceView::handleEditShortcut(const QKeyEvent& event) {
    // Exactly Ctrl and Shift must be held. The keypad flag is not in the mask and does not matter;
    // with Alt added, the key goes on through keyPressEvent.
    if ((event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                              Qt::MetaModifier)) != (Qt::ControlModifier | Qt::ShiftModifier)) {
        return false;
    }
    switch (event.key()) {
        case Qt::Key_C:
            // The key counts as handled even if nothing was copied, so it never reaches the
            // program.
            copySelection();
            return true;
        case Qt::Key_V:
            pasteFromPasteboard();
            return true;
        default:
            return false;
    }
}

// ---- Prompts and clearing ----

void TerminalSurfaceView::scrollToPreviousPrompt() {
    // The argument is a direction: -1 goes to the prompt before, 1 to the one after.
    session_->jumpToPrompt(-1);
    setForceFrame(true);
    requestRender();
}

void TerminalSurfaceView::scrollToNextPrompt() {
    session_->jumpToPrompt(1);
    setForceFrame(true);
    requestRender();
}

// A new frame is requested only if the session did clear, and the caller gets that result.
bool TerminalSurfaceView::clearScreen() {
    const bool cleared = session_->clearScreen();
    if (cleared) {
        setForceFrame(true);
        requestRender();
    }
    return cleared;
}

}  // namespace TermView
