// The persistent-terminal window: its widgets, close protocol, always-on-top and pastes.
#include "app/persistent/PersistentTerminalWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "OmbryLibrary/config/ConfigurationKey.h"
#include "OmbryLibrary/paste/PasteReview.h"
#include "app/pane/PasteReviewTask.h"
#include "app/menu/MenuModel.h"
#include "app/pane/ClipboardContent.h"
#include "app/pane/PasteReviewAlert.h"
#include "app/persistent/PersistentTerminalController.h"
#include "app/profile/AppDefaults.h"

namespace Ombry {
namespace {

// A setting that was never stored counts as on. It is read afresh for each paste, so a change
// applies from the next one.
bool riskWarnings() {
    const OmbryLibrary::ConfigurationKey key(OmbryLibrary::ConfigurationKey::pasteRiskWarnings);
    return AppDefaults::shared().boolean(std::string(key.defaultsKey())).value_or(true);
}

// findChildren also returns hidden dialogs, such as a finished alert still waiting for
// deleteLater. The visibility test keeps those from blocking the next paste.
bool showsModalDialog(QWidget* window) {
    const auto dialogs = window->findChildren<QDialog*>();
    return std::any_of(dialogs.begin(), dialogs.end(),
                       [](QDialog* dialog) { return dialog->isVisible() && dialog->isModal(); });
}

}  // namespace

// The base class is initialized before daemonSession_, so it gets its copy of the pointer before
// the move empties the parameter.
PersistentTerminalSurface::PersistentTerminalSurface(
    std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> session, QWidget* parent)
    : TerminalSurfaceView(session, parent), daemonSession_(std::move(session)) {}

// The mode is ignored: a paste asked for from another selection also reads the ordinary clipboard.
void PersistentTerminalSurface::pasteFromPasteboard(QClipboard::Mode) { pasteClipboard(false); }

// The confirm callback is never called; the paste review asks the user instead.
void PersistentTerminalSurface::paste(const std::string& text, const std::function<bool()>&) {
    pasteText(text, false);
}

void PersistentTerminalSurface::pasteClipboard(bool original) {
    if (!acceptsInput()) return;
    ClipboardContent::request(QClipboard::Clipboard, this,
                              [this, original](const ClipboardContent& content) {
                                  pasteContent(content, original);
                              });
}

void PersistentTerminalSurface::pasteContent(const ClipboardContent& content, bool original) {
    // Checked again because the clipboard's answer can come after the session stopped taking
    // input.
    if (!acceptsInput()) return;
    switch (content.kind) {
        case ClipboardContent::Kind::empty:
            return;
        case ClipboardContent::Kind::unanswered:
        case ClipboardContent::Kind::tooLarge:
            QApplication::beep();  // nothing to paste; the window has no place for a message
            return;
        case ClipboardContent::Kind::text:
            return pasteText(content.text.toStdString(), original);
        // Files are pasted as text, through the same review as typed text.
        case ClipboardContent::Kind::fileURLs:
            return pasteText(insertFileURLs(content.fileURLs), original);
        case ClipboardContent::Kind::image:
            QApplication::beep();  // images are not pasted into a persistent terminal
            return;
    }
}

void PersistentTerminalSurface::pasteText(const std::string& text, bool original) {
    QWidget* frame = window();
    // window() returns the widget itself when it sits in no other window. Such a surface has no
    // frame to hold the alert, so the text is dropped.
    if (!acceptsInput() || !frame || frame == this) return;
    // The setting is read here, before the review is built, and the result comes back through the
    // callback, possibly later.
    reviewPaste(text, riskWarnings(), this,
                [this, original](std::shared_ptr<const OmbryLibrary::PasteReview> review) {
                    showPasteReview(*review, original);
                });
}

void PersistentTerminalSurface::showPasteReview(const OmbryLibrary::PasteReview& review,
                                                bool original) {
    // Everything is looked up again: while a long text was being reviewed, the surface may have
    // changed windows or the session may have ended.
    QWidget* frame = window();
    if (!acceptsInput() || !frame || frame == this) return;
    if (!review.needsReview()) {
        // A refusal here would otherwise drop the paste without a word.
        if (!surfaceSession()->paste(review.original, false)) QApplication::beep();
        return;
    }
    // A paste that needs review is dropped while a modal dialog is up, so alerts never stack on
    // one window.
    if (showsModalDialog(frame)) return;
    const QSize available = frame->screen() ? frame->screen()->availableGeometry().size()
                                            : PasteReviewAlert::fallbackAvailableSize;
    auto* alert = new PasteReviewAlert(review, original, false, available, frame);
    alert->setWindowModality(Qt::WindowModal);
    // The alert is the context object, so the raw alert pointer is valid whenever this runs. The
    // surface and frame may go first and are held by QPointer.
    QObject::connect(alert, &QDialog::finished, alert,
                     [alert, surface = QPointer<PersistentTerminalSurface>(this),
                      frame = QPointer<QWidget>(frame)](int response) {
                         alert->hide();
                         // The choice is read before deletion is scheduled. deleteLater is needed
                         // because the alert is still emitting its own signal here.
                         const auto chosen = alert->chosenText(response);
                         alert->deleteLater();
                         if (!chosen || !surface || !frame || surface->window() != frame) return;
                         // The text goes out only if the terminal still holds its window's focus;
                         // if focus has moved, for example to the Close button, nothing is sent.
                         if (frame->focusWidget() != surface || !surface->acceptsInput()) return;
                         // The user has just agreed in the alert, so this passes true, the
                         // permission the unreviewed path withholds.
                         surface->surfaceSession()->paste(*chosen, true);
                     });
    alert->open();
}

PersistentTerminalWindow::PersistentTerminalWindow(
    const QString& title, std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> session,
    std::function<void()> onClose)
    : QWidget(nullptr, Qt::Window) {
    surface_ = new PersistentTerminalSurface(session, this);
    status_ = new QLabel(this);
    status_->setForegroundRole(QPalette::PlaceholderText);
    status_->setWordWrap(true);
    QFont small = status_->font();
    // Scales the hint below the normal size: a 10 point font becomes 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    status_->setFont(small);
    closeButton_ = new QPushButton(localizedTitle(PersistentTerminalController::table, closeTitle), this);
    closeButton_->hide();
    // close() runs closeEvent, so the button asks the model just as the window's own close control
    // does.
    connect(closeButton_, &QPushButton::clicked, this, [this] { close(); });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 5, 12, 5);
    row->addWidget(status_, 1);
    row->addWidget(closeButton_, 0);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(surface_, 1);
    stack->addLayout(row, 0);
    // model() shares the model out, so it can outlive the window. The callbacks hold a QPointer
    // and do nothing once the window is gone.
    QPointer<PersistentTerminalWindow> self(this);
    // The session is moved only here, after the surface was built from it.
    model_ = std::make_shared<TermMux::PersistentTerminalWindowModel>(
        std::move(session), std::move(onClose),
        [self](const char* text) {
            if (self) self->setStatus(text);
        },
        [self] {
            if (self) self->closeNow();
        },
        [self] {
            if (self) self->bringToFront();
        },
        [self] {
            if (self) self->offerClose();
        });
    setWindowTitle(title);
    setMinimumSize(minimumContentSize);
    resize(contentSize);
    // Runs after resize so that rect() has the final size. On a 1920 by 1040 area at the origin,
    // the centre (959, 519) less (409, 264) puts the window at (550, 255).
    if (const auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Covers a window destroyed without being closed. After a normal close, closeEvent has already
// called willClose, so the model hears it twice.
PersistentTerminalWindow::~PersistentTerminalWindow() { model_->willClose(); }

QString PersistentTerminalWindow::status() const { return status_->text(); }

void PersistentTerminalWindow::setStatus(const char* english) {
    status_->setText(localizedTitle(PersistentTerminalController::table, english));
}

void PersistentTerminalWindow::offerClose() {
    status_->setForegroundRole(QPalette::WindowText);
    // Starts from the window's font, not the label's, which undoes the 0.85 scaling before making
    // it bold.
    QFont plain = font();
    plain.setBold(true);
    status_->setFont(plain);
    closeButton_->show();
    closeButton_->setDefault(true);
}

bool PersistentTerminalWindow::alwaysOnTop() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void PersistentTerminalWindow::toggleAlwaysOnTop() {
    // Read before the flag changes, so that a window that was hidden stays hidden.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, !alwaysOnTop());
    if (visible) show();  // changing the flags hides the window
}

// The window must be shown before it can be raised or activated. Focus then goes to the terminal
// so that typing reaches it at once.
void PersistentTerminalWindow::bringToFront() {
    show();
    raise();
    activateWindow();
    surface_->setFocus();
}

void PersistentTerminalWindow::closeNow() {
    // Set before close(), which runs closeEvent before it returns. It is never reset, so later
    // closes skip the question too.
    closingNow_ = true;
    close();
}

void PersistentTerminalWindow::closeEvent(QCloseEvent* event) {
    // A user's close first asks the model. If it answers false the window stays, and the model can
    // end it later through its closeNow callback, which takes the accepting path below.
    if (!closingNow_ && !model_->shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    model_->willClose();
}

// These names must match those in perform: one listed only here would be accepted and then do
// nothing.
bool PersistentTerminalWindow::respondsTo(std::string_view action) const {
    return action == "closePane:" || action == "toggleAlwaysOnTop:" || action == "paste:" ||
           action == "pasteOriginal:";
}

MenuItemState PersistentTerminalWindow::validate(std::string_view action) {
    MenuItemState state;
    // Only this item carries a check mark; the others keep the default MenuItemState.
    if (action == "toggleAlwaysOnTop:") state.checked = alwaysOnTop();
    return state;
}

void PersistentTerminalWindow::perform(std::string_view action, int) {
    if (action == "closePane:") close();
    if (action == "toggleAlwaysOnTop:") toggleAlwaysOnTop();
    if (action == "paste:") surface_->pasteClipboard(false);
    if (action == "pasteOriginal:") surface_->pasteClipboard(true);
}

}  // namespace Ombry
