// The layout undo banner: its look, its hide timer and its undo key.
#include "app/tabs/LayoutUndoBanner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/menu/MenuKeys.h"

namespace Ombry {

// Shows a message with an undo button and removes itself when its timer fires. A click and the
// undo key both end in the button's clicked signal, which calls onUndo through undo. The key is
// caught by an event filter on the whole application, so eventFilter must narrow events down to
// this banner's own window.
LayoutUndoBanner::LayoutUndoBanner(const QString& message) {
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("LayoutUndoBanner"));
    setStyleSheet(QStringLiteral(
        "#LayoutUndoBanner { background: rgba(40, 40, 44, 225); border-radius: 16px; }"
        "#LayoutUndoBanner QLabel { color: palette(bright-text); }"));
    label_ = new QLabel(this);
    QFont font = label_->font();
    font.setPointSize(12);
    font.setWeight(QFont::Medium);
    label_->setFont(font);
    undoButton_ = new QPushButton(QStringLiteral("Undo"), this);
    undoButton_->setAccessibleName(QStringLiteral("Undo layout change"));
    // Clicking the button must not take keyboard focus from the pane being typed in.
    undoButton_->setFocusPolicy(Qt::NoFocus);
    connect(undoButton_, &QPushButton::clicked, this, [this] { undo(); });
    auto* row = new QHBoxLayout(this);
    row->setSpacing(10);
    row->setContentsMargins(14, 6, 8, 6);
    row->addWidget(label_);
    row->addWidget(undoButton_);
    setMessage(message);
    qApp->installEventFilter(this);
}

LayoutUndoBanner::~LayoutUndoBanner() {
    qApp->removeEventFilter(this);
}

void LayoutUndoBanner::setMessage(const QString& message) {
    label_->setText(message);
    setAccessibleName(message);
}

// Hides QWidget::show, which is not virtual: a call through a QWidget pointer would start no
// timer.
void LayoutUndoBanner::show() {
    // Restarts the wait: shown at 0 s and again at 4 s, the banner goes at 10 s.
    stopTimer();
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    QPointer<LayoutUndoBanner> self(this);
    connect(timer_, &QTimer::timeout, this, [self] {
        if (self) self->dismiss();
    });
    timer_->start(hideAfterMilliseconds);
    QWidget::show();
}

void LayoutUndoBanner::stopTimer() {
    if (timer_) {
        timer_->stop();
        // Deferred, because dismiss can run inside this timer's own timeout signal.
        timer_->deleteLater();
    }
    timer_ = nullptr;
}

void LayoutUndoBanner::dismiss() {
    stopTimer();
    hide();
    // Without a parent the banner leaves the tab at once, and eventFilter ignores keys until the
    // deferred deletion.
    setParent(nullptr);
    deleteLater();
}

void LayoutUndoBanner::undo() {
    if (onUndo) onUndo();
}

bool LayoutUndoBanner::isUndoKey(QEvent* event) const {
    static const QKeySequence undoKey = linuxKeySequence({"z", MenuModifier::command});
    // The cast holds because eventFilter lets through just shortcut overrides and key presses,
    // both QKeyEvents.
    const auto* key = static_cast<QKeyEvent*>(event);
    return QKeySequence(key->keyCombination()) == undoKey;
}

// While shown in a window, the undo key of that window is the banner's: its shortcut override
// keeps the menu from taking it, and the key press then presses the button.
bool LayoutUndoBanner::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !isVisible() ||
        !parentWidget())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees events of all the application's windows; those of other windows go on
    // unchanged.
    if (!widget || widget->window() != window() || !isUndoKey(event)) return false;
    // An accepted shortcut override makes Qt deliver the key as a normal press, which then arrives
    // here as KeyPress.
    event->accept();
    if (type == QEvent::KeyPress) {
        undoButton_->click();
        return true;
    }
    return true;
}

}  // namespace Ombry
