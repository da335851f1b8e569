// The pane view: surface and its hooks, dim overlay, toast, exit banner and announcements.
#include "app/pane/PaneView.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "TermView/view/ToastReadingTime.h"
#include "app/pane/ClipboardPaste.h"
#include "app/pane/ExitBanner.h"
#include "app/pane/LocalAIActions.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/PaneToastPlacement.h"
#include "app/pane/StickyHeaderView.h"
#include "app/screenshot/PaneScreenshotMode.h"
#include "app/widgets/AccessibilityAnnouncer.h"

namespace Ombry {
namespace {
// Joins a terminal surface to its pane and stacks the dim overlay, exit banner and toast over it.
// Keys and typed text come in through callbacks set on the surface, where an answer of true means
// the pane has taken the input. placeOverlays() positions banner and toast after a resize, a new
// toast or a new banner, from the current size, cursor and sticky header. The event filter watches
// surface and toast for focus, for Return over an ended program and for the pointer on the toast.
constexpr int bannerBottomInset = 16;
constexpr int deleteKey = Qt::Key_Backspace;
}  // namespace

PaneView::PaneView(std::shared_ptr<TermMux::PaneSession> session, QWidget* surface)
    : PaneView(std::make_shared<TermMux::WorkspacePane>(std::move(session)), surface) {}

// Members initialise in the order they are declared, so model_ refers to the pane before unplaced_
// moves it out. With the two fields swapped, model_ would be empty. unplaced_ keeps the pane alive
// until handOverModel() gives it to a tab.
PaneView::PaneView(std::shared_ptr<TermMux::WorkspacePane> pane, QWidget* surface)
    : model_(pane), unplaced_(std::move(pane)), surface_(surface) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    surface_->setParent(this);
    surface_->installEventFilter(this);
    setFocusProxy(surface_);
    dim_ = new QWidget(this);
    // Clicks fall through to the surface, so a dimmed pane can still be clicked.
    dim_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dim_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 72);"));
    dim_->hide();
    toast_ = new QLabel(this);
    toast_->setObjectName(QStringLiteral("paneToast"));
    // Over the pane on purpose, for the window checks.
    toast_->setProperty("ombry.overlay", true);
    // A click dismisses it; the pointer resting on it keeps it.
    toast_->setCursor(Qt::ArrowCursor);
    toast_->installEventFilter(this);
    toast_->setWordWrap(true);
    toast_->setStyleSheet(QStringLiteral(
        "background: rgba(40, 40, 40, 220); color: white; padding: 4px 8px; border-radius: 6px;"));
    toast_->hide();
    toastTimer_ = new QTimer(this);
    toastTimer_->setSingleShot(true);
    connect(toastTimer_, &QTimer::timeout, toast_, &QWidget::hide);
    screenshot_ = new PaneScreenshotMode(*this);
    // Comes after screenshot_ is made, because the key hook uses it without a null check.
    installSurfaceHooks();
}

PaneView::~PaneView() {
    // The surface is a child and is deleted only in the base destructor, after this body; without
    // the filter its last events do not come back to this view.
    surface_->removeEventFilter(this);
    LocalAIActions::closePanelOf(*this);
}

TermMux::WorkspacePane& PaneView::model() const {
    const auto pane = model_.lock();
    // The tab that owns it keeps it alive past this call.
    if (!pane) throw std::logic_error("the pane view's workspace pane is gone");
    return *pane;
}

TermSession::TerminalSurfaceSession* PaneView::surfaceSession() const {
    auto* view = qobject_cast<TermView::TerminalSurfaceView*>(surface_);
    return view ? view->surfaceSession().get() : nullptr;
}

void PaneView::fitSurfaceToFrame() {
    surface_->setGeometry(rect());
    // The cell metrics and padding at the scale it will be drawn at, then the grid they fit.
    if (auto* view = qobject_cast<TermView::TerminalSurfaceView*>(surface_))
        view->updateBackingScale();
}

void PaneView::installSurfaceHooks() {
    auto* view = qobject_cast<PaneSurfaceView*>(surface_);
    // A surface of another class gets none of these hooks.
    if (!view) return;
    // The callbacks are stored in the surface, so they hold the view weakly and do nothing once it
    // is gone.
    QPointer<PaneView> self(this);
    view->onKey = [self](QKeyEvent& event) {
        if (!self) return false;
        // The order decides who gets Escape: ghost text first, then screenshot mode, which it
        // ends, and line editing last. A key taken here does not go to the terminal.
        if (self->ghostTextKeys && self->ghostTextKeys(event)) return true;
        if (event.key() == Qt::Key_Escape && self->screenshot_->isOn()) {
            self->screenshot_->setMode(false);
            return true;
        }
        return self->lineEditingKeys && self->lineEditingKeys(event);
    };
    view->onTypedText = [self](const QKeyEvent& event, const std::optional<std::string>& text,
                               TermEngine::Modifiers modifiers) {
        if (!self || !self->expander_) return false;
        TypedInput input;
        // Text typed with Control or Command is no part of a word, so the expander is told of a
        // backspace or another key instead. Shift is not tested: a capital letter still counts as
        // text.
        const bool wordKey = text && !modifiers.contains(TermEngine::Modifiers::control) &&
                             !modifiers.contains(TermEngine::Modifiers::command);
        if (wordKey) {
            input.kind = TypedInput::Kind::text;
            input.text = *text;
        } else {
            input.kind =
                event.key() == deleteKey ? TypedInput::Kind::backspace : TypedInput::Kind::other;
        }
        return self->feedExpander(input);
    };
    view->onUserInput = [self] {
        if (self) ++self->userInputRevision_;
    };
    view->onInputReset = [self] {
        if (self) self->feedExpander({TypedInput::Kind::other, {}});
    };
    view->onPasteRequest = [self](QClipboard::Mode mode) {
        if (!self) return;
        pasteFromClipboard(*self, false, mode);
    };
    installScreenshotHooks(*view);
}

bool PaneView::feedExpander(const TypedInput& input) {
    if (!expander_) return false;
    const auto expansion = expander_->handle(input);
    // An expansion over either limit is dropped whole, before anything is erased, and the typed
    // key goes on as usual.
    if (!expansion || expansion->erase > TypedTextExpander::maximumErase ||
        expansion->insert.size() > TypedTextExpander::maximumInsertBytes)
        return false;
    auto* terminal = surfaceSession();
    if (!terminal) return false;
    // Both through the session's transport, so the erase reaches the same program as the
    // expansion (a daemon-backed or stream pane has no local process to write to).
    if (!terminal->admitInput(std::string(expansion->erase, '\x7f'))) return false;
    // Reached only when the erase was admitted, so a refusal leaves the line as it was. For an
    // erase of 3, three 0x7F bytes go ahead of the text.
    terminal->insertText(expansion->insert);
    return true;
}

void PaneView::setActivePane(bool active) {
    active_ = active;
    dim_->setVisible(!active);
    // Raising puts it above all siblings, banner and toast included, until one of them is raised
    // again.
    if (!active) dim_->raise();
}

bool PaneView::isDimmed() const {
    return !dim_->isHidden();
}

void PaneView::focusSurface() {
    surface_->setFocus(Qt::OtherFocusReason);
}

bool PaneView::surfaceHasFocus() const {
    return surface_->hasFocus();
}

void PaneView::showToast(const QString& text) {
    toast_->setText(text);
    // The order matters: text and width limit decide the size adjustSize() computes, and
    // placeOverlays() needs that size. A pane 300 wide allows 284; one narrower than both margins
    // gives 0 and not a negative width.
    toast_->setMaximumWidth(std::max(0, width() - 2 * PaneToastPlacement::margin));
    toast_->adjustSize();
    placeOverlays();
    toast_->show();
    toast_->raise();
    // Starting a running timer restarts it, so a new toast gets its full time even when it
    // replaces another.
    toastTimer_->start(TermView::ToastReadingTime::milliseconds(text));
}

QString PaneView::toastText() const {
    return toast_->isHidden() ? QString() : toast_->text();
}

int PaneView::toastMillisecondsLeft() const {
    return !toast_->isHidden() && toastTimer_->isActive() ? toastTimer_->remainingTime() : 0;
}

void PaneView::beep() const {
    QApplication::beep();
}

void PaneView::announce(const QString& text) {
    lastAnnouncement_ = text;
    announceForAccessibility(text, this);
}

void PaneView::discardComposition() {
    if (auto* view = dynamic_cast<TermView::TerminalSurfaceView*>(surface_))
        view->discardComposition();
}

void PaneView::attachExitBanner(ExitBanner* banner) {
    // deleteLater() waits for the event loop, so a handler of the old banner that is still running
    // can finish.
    if (banner_) banner_->deleteLater();
    banner_ = banner;
    banner->setParent(this);
    banner->adjustSize();
    placeOverlays();
    banner->show();
    banner->raise();
}

void PaneView::resizeEvent(QResizeEvent*) {
    // The surface gets its new size before placeOverlays() asks it for the cursor rectangle.
    surface_->setGeometry(rect());
    dim_->setGeometry(rect());
    screenshot_->layout();
    placeOverlays();
}

void PaneView::placeOverlays() {
    if (banner_) {
        const QSize size = banner_->sizeWithin(width()).boundedTo(this->size());
        // Centred: a banner of 200 by 60 in a pane of 400 by 300 goes to x 100 and y 224.
        banner_->setGeometry((width() - size.width()) / 2,
                             height() - bannerBottomInset - size.height(), size.width(),
                             size.height());
    }
    // QRect::bottom() is the last row inside, hence the 1 added below: top 100 and height 16 end
    // at 116. Without a valid cursor 0 is passed, as if no row were in use.
    const QRect cursor = surface_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int headerBottom =
        stickyHeader_ && stickyHeader_->isVisible() ? stickyHeader_->geometry().bottom() + 1 : 0;
    toast_->move(PaneToastPlacement::place(toast_->size(), size(),
                                           cursor.isValid() ? cursor.bottom() + 1 : 0,
                                           headerBottom));
}

bool PaneView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == toast_) {
        if (event->type() == QEvent::MouseButtonPress) {
            toastTimer_->stop();
            toast_->hide();
            return true;
        }
        // The stopped timer keeps the toast for as long as the pointer rests on it; leaving grants
        // the shortest time again. The visibility test keeps a toast hidden by a click from
        // starting the timer when its Leave event comes.
        if (event->type() == QEvent::Enter) toastTimer_->stop();
        if (event->type() == QEvent::Leave && toast_->isVisible())
            toastTimer_->start(TermView::ToastReadingTime::shortestMilliseconds);
    }
    // Only reports the focus; the event still goes on to the surface.
    if (watched == surface_ && event->type() == QEvent::FocusIn && onFocus) onFocus(this);
    // Over an ended program, Return in the pane's own surface restarts it, as in the banner.
    if (watched == surface_ && event->type() == QEvent::KeyPress && banner_ &&
        banner_->isVisible()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the keypad has its own key code and goes on to the surface, as does Return with
        // a modifier.
        if (key->key() == Qt::Key_Return && key->modifiers() == Qt::NoModifier) {
            // Clicking the button runs whatever the banner connected to it, and returning true
            // keeps this Return from the surface.
            banner_->restartButton()->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace Ombry
