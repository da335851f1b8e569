// The find bar: its views, attaching to a pane, queries run in steps, moving and the count text.
#include "app/pane/FindBar.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <initializer_list>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/pane/PaneView.h"

namespace Ombry {
namespace {

QString reading(const char* text) {
    return QCoreApplication::translate("TerminalReading", text);
}

// Fills each "%@" of a format in turn.
QString filled(QString format, std::initializer_list<QString> values) {
    // Each search starts again from the front, which works because a replaced placeholder is gone.
    // Surplus values are ignored.
    for (const QString& value : values) {
        const auto at = format.indexOf(QStringLiteral("%@"));
        if (at < 0) break;
        format.replace(at, 2, value);
    }
    return format;
}

TermView::TerminalSurfaceView* surfaceOf(PaneView* pane) {
    return pane ? qobject_cast<TermView::TerminalSurfaceView*>(pane->surface()) : nullptr;
}

QToolButton* makeButton(QWidget* parent, QStyle::StandardPixmap icon, const char* text) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    button->setToolTip(reading(text));
    button->setAccessibleName(reading(text));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicking a button leaves the keyboard focus in the field, so typing can go on directly
    // afterwards.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

FindBar::FindBar() {
    setObjectName(QStringLiteral("FindBar"));
    resize(initialWidth, initialHeight);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("#FindBar { background: rgba(48, 48, 52, 240); border-radius: 9px; "
                       "border: 1px solid rgba(255, 255, 255, 40); }"));
    setAccessibleName(reading("Find"));

    field_ = new QLineEdit(this);
    field_->setPlaceholderText(reading("Find in scrollback"));
    field_->setAccessibleName(reading("Find in scrollback"));
    field_->setMinimumWidth(minimumFieldWidth);
    field_->setMaximumWidth(fieldWidth);
    field_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The filter sees Return and Escape before the field handles them.
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this, [this] { textChanged(); });

    countLabel_ = new QLabel(this);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSize(11);
    countLabel_->setFont(digits);
    countLabel_->setStyleSheet(QStringLiteral("color: #a0a0a0;"));
    countLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);

    newer_ = makeButton(this, QStyle::SP_ArrowUp, "Newer match (Shift+Return)");
    older_ = makeButton(this, QStyle::SP_ArrowDown, "Older match (Return)");
    close_ = makeButton(this, QStyle::SP_TitleBarCloseButton, "Close (esc)");
    connect(newer_, &QToolButton::clicked, this, [this] { move(false); });
    connect(older_, &QToolButton::clicked, this, [this] { move(true); });
    connect(close_, &QToolButton::clicked, this, [this] {
        if (onClose) onClose();
    });

    auto* row = new QHBoxLayout(this);
    row->setSpacing(6);
    row->setContentsMargins(8, 5, 6, 5);
    row->addWidget(field_, 1);
    row->addWidget(countLabel_);
    row->addWidget(newer_);
    row->addWidget(older_);
    row->addWidget(close_);
}

// Detaches the surface from the search and stops the timer if the bar goes while still attached.
FindBar::~FindBar() {
    endSearch();
}

PaneView* FindBar::pane() const {
    return pane_;
}

bool FindBar::continuationRunning() const {
    return pendingTimer_ && pendingTimer_->isActive();
}

// The initial size is a floor: larger fonts or a longer count can widen the bar, but a small hint
// never shrinks it.
QSize FindBar::fittingSize() const {
    const QSize hint = sizeHint();
    return {std::max(hint.width(), initialWidth), std::max(hint.height(), initialHeight)};
}

QString FindBar::countText() const {
    return countLabel_->text();
}

void FindBar::present(PaneView* pane) {
    // The pane pointer clears itself when the pane is destroyed, so an empty one also means
    // attaching afresh. Presenting the same pane again keeps its search and selection and only
    // returns the focus.
    if (!pane_ || pane_ != pane) {
        endSearch();
        if (auto* session = pane ? pane->surfaceSession() : nullptr)
            search_ = session->makeSessionSearch();
        pane_ = pane;
        if (auto* surface = surfaceOf(pane)) {
            surface->setViewportSearch(search_ ? search_->viewport() : nullptr);
            surface->requestRender();
        }
        // A search just made knows no query, so text left in the field from the previous pane is
        // run again.
        if (!field_->text().isEmpty()) textChanged();
    }
    field_->setFocus(Qt::OtherFocusReason);
    field_->selectAll();
}

void FindBar::stopContinuation() {
    if (pendingTimer_) pendingTimer_->stop();
}

// Can be called repeatedly: each part is skipped when absent. The surface must be released before
// pane_ is cleared, because it is found through that pointer.
void FindBar::endSearch() {
    stopContinuation();
    shouldSelectFirstMatch_ = false;
    if (search_) {
        search_->cancel();
        search_.reset();
    }
    if (auto* surface = surfaceOf(pane_)) {
        surface->setViewportSearch(nullptr);
        surface->requestRender();
    }
    pane_ = nullptr;
}

void FindBar::textChanged() {
    if (!search_) return;
    // The timer belongs to the previous query, so it is stopped before the new one begins.
    stopContinuation();
    const QString text = field_->text();
    const std::string needle = text.toStdString();
    // Runs only the first portion of the search; if that does not finish it, tick carries on from
    // the timer.
    Status status = search_->setQuery(needle, stepBudget);
    // Kept apart because advance below replaces the status, while the timer decision must rest on
    // what the query itself reported.
    const bool complete = status.complete;
    // Remembers that a match still has to be selected. If the first portion finds none, the flag
    // stays set and the tick that finds one selects it.
    shouldSelectFirstMatch_ = !text.isEmpty() && !status.selected;
    if (shouldSelectFirstMatch_ && status.total > 0) {
        shouldSelectFirstMatch_ = false;
        status = search_->advance(true);
    }
    showStatus(status);
    if (complete) return;
    // The timer is made once, at the first search that needs it, and reused afterwards.
    if (!pendingTimer_) {
        pendingTimer_ = new QTimer(this);
        pendingTimer_->setInterval(continuationMilliseconds);
        QPointer<FindBar> self(this);
        connect(pendingTimer_, &QTimer::timeout, this, [self] {
            if (self) self->tick();
        });
    }
    pendingTimer_->start();
}

void FindBar::tick() {
    if (!search_) return;
    Status status = search_->step(stepBudget);
    const bool complete = status.complete;
    if (shouldSelectFirstMatch_ && status.total > 0) {
        shouldSelectFirstMatch_ = false;
        // A match may have been selected since the query began; advancing again would step past
        // it.
        if (!status.selected) status = search_->advance(true);
    }
    showStatus(status);
    if (complete) stopContinuation();
}

void FindBar::move(bool backwards) {
    // A move by the user cancels the pending automatic selection, which could otherwise shift the
    // selection again on a later tick.
    shouldSelectFirstMatch_ = false;
    if (!search_) return;
    showStatus(search_->advance(backwards));
}

QString FindBar::statusText(const Status& status, bool fieldEmpty) {
    // Comes before the empty-field test, so this state is shown whatever the field holds.
    if (status.unavailableForMaskedOutput) return reading("Refine search");
    if (fieldEmpty) return {};
    const QLocale locale;
    if (status.total > 0) {
        const QString selected = status.selected
                                     ? locale.toString(static_cast<qlonglong>(*status.selected))
                                     : QStringLiteral("\u2013");
        QString total = locale.toString(static_cast<qlonglong>(status.total));
        // The plus marks a count that may still grow. With match 3 selected and 128 found so far
        // the text is "3 of 128+", and "3 of 128" once the search is complete.
        if (!status.complete) total += QLatin1Char('+');
        return filled(reading("%@ of %@"), {selected, total});
    }
    if (status.complete) return reading("No results");
    // Nothing found yet and the search still running: an ellipsis, since "No results" would be
    // premature.
    return QStringLiteral("\u2026");
}

void FindBar::showStatus(const Status& status) {
    const QString text = statusText(status, field_->text().isEmpty());
    countLabel_->setText(text);
    countLabel_->setAccessibleDescription(text);
    // Highlights can change even when the count text does not, so each status also asks for a new
    // frame.
    if (auto* session = pane_ ? pane_->surfaceSession() : nullptr) {
        session->needsRender().signal();
        if (auto* surface = surfaceOf(pane_)) surface->requestRender();
    }
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Return walks towards older output, Shift+Return back towards newer.
        move(!key->modifiers().testFlag(Qt::ShiftModifier));
        // Returning true consumes the key, so the field does not handle it as well.
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        if (onClose) onClose();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace Ombry
