// Screenshot mode of a pane: entering, leaving, the bar's callbacks, clicks, the context menu and
// the review cover.
#include "app/screenshot/PaneScreenshotMode.h"

#include <QAccessible>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/profile/AppDefaults.h"
#include "app/screenshot/IdentityWords.h"
#include "app/screenshot/ScreenshotBar.h"
#include "app/screenshot/ScreenshotSettings.h"
#include "app/screenshot/ScreenshotTexts.h"
#include "app/session/PaneControls.h"

namespace Ombry {
namespace {

// Keeps the cover's message off the pane's left and right edges when the pane is narrow.
constexpr int coverTextInset = 16;

// Null when the pane's surface is of another type, so callers test the result before using it.
TermView::TerminalSurfaceView* terminalView(PaneControls& pane) {
    return qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
}

}  // namespace

// The pane's widget is the QObject parent and deletes this object with itself. The exports get
// showReviewCover() as a callback; capturing the bare this is enough, since exports_ is a member
// and goes away with it.
PaneScreenshotMode::PaneScreenshotMode(PaneControls& pane)
    : QObject(&pane.widget()), pane_(pane), exports_(pane, [this] { showReviewCover(); }) {}

PaneScreenshotMode::~PaneScreenshotMode() = default;

std::int64_t PaneScreenshotMode::topInsetRows(double scale, double paddingPixels,
                                              double cellHeight) {
    // A grid without a measured cell height would divide by zero below; one row is the fallback.
    if (cellHeight <= 0) return 1;
    // The bar's height is in logical pixels and is scaled to match the other two values. At scale
    // 2 with padding 8 and cells 40 high, (72 - 8) / 40 = 1.6, truncated to 1, gives 2 rows. An
    // exact fit still gets the extra row: (36 - 4) / 16 = 2 gives 3.
    const double covered = (ScreenshotBar::barHeight * scale - paddingPixels) / cellHeight;
    return static_cast<std::int64_t>(std::trunc(covered)) + 1;
}

void PaneScreenshotMode::toggle() {
    setMode(!isOn());
}

void PaneScreenshotMode::setMode(bool on) {
    if (on) {
        enter();
    } else {
        leave();
    }
}

// The refusals come first, and the terminal is changed only after all of them have passed, so a
// refused entry leaves no half-entered mode behind. The mode counts as on from the moment bar_ is
// set.
void PaneScreenshotMode::enter() {
    if (pane_.isPrivate()) {
        pane_.showToast(screenshotText("Screenshot export is disabled in a private session"));
        return;
    }
    if (isOn()) return;
    auto* terminal = pane_.surfaceSession();
    auto* view = terminalView(pane_);
    if (!terminal || !view) return;
    if (terminal->isAlternateScreenActive()) {
        pane_.showToast(
            screenshotText("Screenshot mode is unavailable while a full-screen program runs"));
        return;
    }
    terminal->clearSelection();
    terminal->setScreenshotModeActive(true);
    const auto& geometry = view->geo();
    terminal->setScreenshotTopInsetRows(
        topInsetRows(view->devicePixelRatioF(), geometry.paddingY, geometry.metrics.cellHeight));
    terminal->configureScreenshot(ScreenshotSettings::loadRedaction(AppDefaults::shared()));
    // The checkbox starts from the value the terminal holds after being configured, so the bar and
    // the engine agree from the start.
    const bool anonymize = terminal->screenshotAnonymizesPrompts();
    auto redaction = ScreenshotSettings::storedRedaction(AppDefaults::shared());
    bar_ = new ScreenshotBar(anonymize, redaction,
                             ScreenshotSettings::loadStyle(AppDefaults::shared()), &pane_.widget());
    wireBar();
    bar_->updateHiddenCount(0);
    // The bar is built with a fixed initial width; this fits it to the pane before it is shown.
    layout();
    bar_->show();
    bar_->raise();
    pane_.hideStickyHeader();
    if (terminal->commandBlockCount() < 2)
        pane_.showToast(screenshotText("Run a command to add it to the capture."));
    pane_.focusSurface();
    // Replaces the provisional count of 0 with the engine's own and sets whether exporting is
    // possible, then asks for a frame.
    refreshBar();
    announceToChrome();
}

// Cleans up the widgets even when the session is already gone. The bar's Done button can be what
// led here, so the bar is removed with deleteLater() and not destroyed inside its own click
// signal.
void PaneScreenshotMode::leave() {
    if (!isOn()) return;
    if (auto* terminal = pane_.surfaceSession()) terminal->setScreenshotModeActive(false);
    if (cover_) cover_->deleteLater();
    // Cleared by hand because the widget lives on until the event loop deletes it, and the
    // QPointer would stay set until then. The same holds for bar_, on which isOn() depends.
    cover_ = nullptr;
    bar_->closeOptions();
    bar_->hide();
    bar_->deleteLater();
    bar_ = nullptr;
    pane_.focusSurface();
    // With bar_ null this skips the bar and just forces a frame, so the pane is redrawn without
    // the mode.
    refreshBar();
    announceToChrome();
}

// The title bar and the pane's spoken label withhold folder, branch and host while the mode is
// on: the tab recomputes them.
void PaneScreenshotMode::announceToChrome() {
    pane_.metadataChanged();
}

// The bar holds these callbacks and is owned by the pane's widget, not by this object, so those
// that need the mode go through a QPointer and do nothing once it is gone.
void PaneScreenshotMode::wireBar() {
    QPointer<PaneScreenshotMode> self(this);
    // A style change is only stored: it neither reconfigures the terminal nor asks for a new
    // frame.
    bar_->onStyle = [](const ScreenshotStyle& style) {
        ScreenshotSettings::saveStyle(AppDefaults::shared(), style);
    };
    bar_->onCopyText = [self](ScreenshotTextFormat format) {
        if (self) self->exports_.copyText(format);
    };
    bar_->onRedaction = [self](const TermPrivacy::ScreenshotRedaction& redaction) {
        if (!self) return;
        ScreenshotSettings::saveRedaction(AppDefaults::shared(), redaction);
        // The setting is saved as the bar reported it. The names of the user and computer are
        // looked up afresh and go into this copy for the terminal, so they are not part of what
        // was saved above.
        auto configured = redaction;
        configured.identityWords = IdentityWords::current();
        if (auto* terminal = self->pane_.surfaceSession())
            terminal->configureScreenshot(configured);
        self->refreshBar();
    };
    bar_->onAnonymize = [self](bool anonymize) {
        if (!self) return;
        if (auto* terminal = self->pane_.surfaceSession())
            terminal->setScreenshotAnonymizesPrompts(anonymize);
        self->refreshBar();
    };
    bar_->onHideMatching = [self](const QString& text) {
        if (self) self->hideMatching(text);
    };
    bar_->onShowAll = [self] {
        if (self) self->showAll();
    };
    bar_->onCopy = [self] {
        if (self) self->exports_.copyImage();
    };
    bar_->onSave = [self] {
        if (self) self->exports_.saveImage();
    };
    bar_->onDone = [self] {
        if (self) self->setMode(false);
    };
}

void PaneScreenshotMode::hideMatching(const QString& text) {
    auto* terminal = pane_.surfaceSession();
    if (!terminal) return;
    // Zero matches still give a toast, so the user sees that the filter ran. Larger counts follow
    // the locale: 1200 reads "1,200 commands hidden" in US English.
    const std::int64_t count = terminal->screenshotHideMatching(text.toStdString());
    if (count == 1) {
        pane_.showToast(screenshotText("1 command hidden"));
    } else if (count > 1) {
        pane_.showToast(
            screenshotText("%ld commands hidden")
                .replace(QStringLiteral("%ld"), QLocale().toString(static_cast<qlonglong>(count))));
    } else {
        pane_.showToast(screenshotText("No matching command"));
    }
    refreshBar();
}

// The two halves are independent: the bar needs a session, the redraw needs just the view. That
// lets leave() call this after dropping the bar.
void PaneScreenshotMode::refreshBar() {
    auto* terminal = pane_.surfaceSession();
    if (bar_ && terminal) {
        bar_->updateHiddenCount(terminal->screenshotHiddenPartCount());
        // Without a revision from the engine there is nothing to export, so the Export menu is
        // disabled.
        bar_->setExportEnabled(terminal->screenshotRevision().has_value());
    }
    if (auto* view = terminalView(pane_)) {
        view->setForceFrame(true);
        view->requestRender();
    }
}

void PaneScreenshotMode::handleClick(const QMouseEvent& event) {
    auto* view = terminalView(pane_);
    if (!view) return;
    // The event's position is turned into the view's pixels first and then into a grid cell. Only
    // the row is used; the column under the pointer does not matter.
    const auto cell = view->gridPoint(view->pixelPoint(event.position()).x(),
                                      view->pixelPoint(event.position()).y());
    // Alt stands for Option here.
    const auto part =
        event.modifiers().testFlag(Qt::AltModifier)     ? TermEngine::ScreenshotHiddenPart::command
        : event.modifiers().testFlag(Qt::ShiftModifier) ? TermEngine::ScreenshotHiddenPart::output
                                                        : TermEngine::ScreenshotHiddenPart::block;
    hidePart(cell.row, part);
}

// Works as a toggle, so a second call for the same row and part brings it back. When the engine
// refuses, the pane beeps and nothing is redrawn.
void PaneScreenshotMode::hidePart(std::int64_t row, TermEngine::ScreenshotHiddenPart part) {
    auto* terminal = pane_.surfaceSession();
    if (terminal && terminal->toggleScreenshotHiddenPart(row, part)) {
        refreshBar();
    } else {
        pane_.beep();
    }
}

void PaneScreenshotMode::showOnly(std::int64_t row) {
    auto* terminal = pane_.surfaceSession();
    if (terminal && terminal->screenshotShowOnly(row)) {
        refreshBar();
    } else {
        pane_.beep();
    }
}

void PaneScreenshotMode::showAll() {
    if (auto* terminal = pane_.surfaceSession()) terminal->screenshotShowAll();
    refreshBar();
}

// The menu belongs to the given parent, and the caller shows it. The row is copied into the
// actions when the menu is built, so they act on the row that was clicked and not on the pointer's
// later position.
QMenu* PaneScreenshotMode::contextMenu(std::int64_t row, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QPointer<PaneScreenshotMode> self(this);
    const auto item = [&](const char* title, std::function<void(PaneScreenshotMode&)> action) {
        QAction* added = menu->addAction(screenshotText(title));
        // The menu may outlive the mode, so the action runs only while the mode object still
        // exists.
        QObject::connect(added, &QAction::triggered, menu, [self, action] {
            if (self) action(*self);
        });
        return added;
    };
    using Part = TermEngine::ScreenshotHiddenPart;
    item("Hide This Command", [row](auto& mode) { mode.hidePart(row, Part::block); });
    item("Hide Its Command Line", [row](auto& mode) { mode.hidePart(row, Part::command); });
    item("Hide Its Output", [row](auto& mode) { mode.hidePart(row, Part::output); });
    item("Show Only This Command", [row](auto& mode) { mode.showOnly(row); });
    auto* terminal = pane_.surfaceSession();
    if (terminal && terminal->screenshotHiddenPartCount() >= 1) {
        item("Show All", [](auto& mode) { mode.showAll(); });
    } else {
        // Kept in the menu but disabled when nothing is hidden, so the entries stay in the same
        // places.
        menu->addAction(screenshotText("Show All"))->setEnabled(false);
    }
    menu->addSeparator();
    item("Copy Image", [](auto& mode) { mode.exports_.copyImage(); });
    item("Save Image…", [](auto& mode) { mode.exports_.saveImage(); });
    item("Copy as Plain Text",
         [](auto& mode) { mode.exports_.copyText(ScreenshotTextFormat::plain); });
    item("Copy as Markdown",
         [](auto& mode) { mode.exports_.copyText(ScreenshotTextFormat::markdown); });
    item("Copy as Rich Text (HTML)",
         [](auto& mode) { mode.exports_.copyText(ScreenshotTextFormat::html); });
    menu->addSeparator();
    item("Leave Screenshot Mode", [](auto& mode) { mode.toggle(); });
    return menu;
}

// Puts an opaque widget over the pane and switches exporting off. A second call while the cover is
// up does nothing, so the message chosen first stays; the way out is leave(), which removes the
// cover.
void PaneScreenshotMode::showReviewCover() {
    if (!bar_ || cover_) return;
    auto* terminal = pane_.surfaceSession();
    const bool unresolved = terminal && terminal->hasUnresolvedScreenshotExclusion();
    bar_->setExportEnabled(false);
    auto* cover = new QWidget(&pane_.widget());
    cover->setAutoFillBackground(true);
    cover->setBackgroundRole(QPalette::Window);
    cover->setAccessibleName(screenshotText("Screenshot review"));
    auto* label = new QLabel(
        unresolved ? screenshotText(
                         "Capture is unavailable because an excluded output could not be located.")
                   : screenshotText("Close and reopen Screenshot Mode to review the output again."),
        cover);
    label->setObjectName(QStringLiteral("reviewMessage"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    auto* column = new QVBoxLayout(cover);
    column->setContentsMargins(coverTextInset, 0, coverTextInset, 0);
    column->addWidget(label, 0, Qt::AlignCenter);
    cover->setGeometry(pane_.widget().rect());
    cover->show();
    // A new child widget lies on top of its siblings. Moving it below the bar keeps Done within
    // reach.
    cover->stackUnder(bar_);
    cover_ = cover;
    // The cover hides pixels only; the view's accessibility text is replaced with an empty one so
    // that it does not go on offering the covered output.
    if (auto* view = terminalView(pane_)) view->applyAccessibilityText({});
}

QLabel* PaneScreenshotMode::reviewCoverLabel() const {
    // Finds the label by the object name that showReviewCover() gives it, so the two strings must
    // stay equal.
    return cover_ ? cover_->findChild<QLabel*>(QStringLiteral("reviewMessage")) : nullptr;
}

void PaneScreenshotMode::frameWasPresented() {
    auto* terminal = pane_.surfaceSession();
    // This runs after each frame, and the check for an existing cover in showReviewCover() keeps
    // repeated calls from stacking covers.
    if (bar_ && terminal && terminal->screenshotNeedsReview()) showReviewCover();
}

void PaneScreenshotMode::gridWillResize() {
    auto* terminal = pane_.surfaceSession();
    // With nothing hidden, a resize needs no new review and the mode goes on uncovered.
    if (bar_ && terminal && terminal->screenshotHiddenPartCount() > 0) showReviewCover();
}

void PaneScreenshotMode::layout() {
    if (bar_) bar_->setGeometry(0, 0, pane_.widget().width(), ScreenshotBar::barHeight);
    // The cover takes the whole pane, including the strip behind the bar, which stays visible
    // because it is stacked above.
    if (cover_) cover_->setGeometry(pane_.widget().rect());
}

}  // namespace Ombry
