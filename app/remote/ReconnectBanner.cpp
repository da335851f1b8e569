/*
 * Shows a countdown over a pane and passes the user's choice to whoever set onNow and onCancel.
 * The constructor builds the row, places it and starts a one-second tick that re-arms itself
 * through the shared clock until stopTimer cancels it. Both buttons stop the tick before calling
 * out, and the banner does not remove itself. Event filters on the pane and the application keep
 * its position and colours current.
 */
#include "app/remote/ReconnectBanner.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <cmath>

#include "OmbryLibrary/ssh/ReconnectPolicy.h"
#include "app/menu/MenuModel.h"
#include "app/widgets/AccessibilityAnnouncer.h"

namespace Ombry {

namespace {

constexpr int cornerRadius = 8;
constexpr int spacing = 10;
constexpr int iconSize = 16;
constexpr int labelPointSize = 12;

QString localized(const char* english) {
    return localizedTitle("Remote", english);
}

}  // namespace

// The delay is rounded up to whole seconds and a negative one becomes 0: 2.3 starts the countdown
// at 3.
ReconnectBanner::ReconnectBanner(const QString& host, std::int64_t attempt, double delay,
                                 QWidget* pane, std::shared_ptr<TermMux::ReconnectClock> clock)
    : QWidget(pane),
      host_(host),
      attempt_(attempt),
      remaining_(static_cast<std::int64_t>(std::ceil(std::max(delay, 0.0)))),
      clock_(std::move(clock)),
      label_(new QLabel(this)),
      now_(new QPushButton(localized(nowTitle), this)),
      stop_(new QPushButton(localized(stopTitle), this)) {
    // The style sheet in applyPalette selects this object name; change both together. The
    // attribute below lets a plain QWidget subclass paint a style sheet background.
    setObjectName(QStringLiteral("reconnectBanner"));
    setAttribute(Qt::WA_StyledBackground);
    applyPalette();

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize));
    QFont font = label_->font();
    font.setPointSize(labelPointSize);
    font.setWeight(QFont::Medium);
    label_->setFont(font);
    now_->setDefault(true);
    now_->setAutoDefault(true);
    connect(now_, &QPushButton::clicked, this, [this] { nowTapped(); });
    connect(stop_, &QPushButton::clicked, this, [this] { cancelTapped(); });

    auto* row = new QHBoxLayout(this);
    row->setSpacing(spacing);
    row->setContentsMargins(12, 8, 8, 8);
    row->addWidget(icon);
    row->addWidget(label_);
    row->addWidget(now_);
    row->addWidget(stop_);

    // The text comes before the sizing, since the banner's size follows from its label.
    refreshText();
    if (pane) pane->installEventFilter(this);
    // Light and dark: the application's palette changes.
    qApp->installEventFilter(this);
    adjustSize();
    place();
    // A child added to a pane that is already visible stays hidden until shown explicitly.
    show();
    raise();
    scheduleTick();
    announceForAccessibility(announcement(host_), this);
}

// The tick holds a bare pointer to the banner and the clock is shared, so a pending tick must be
// cancelled before the banner goes.
ReconnectBanner::~ReconnectBanner() {
    stopTimer();
}

QString ReconnectBanner::announcement(const QString& host) {
    return QStringLiteral("Connection to %1 lost. Reconnecting.").arg(host);
}

QString ReconnectBanner::text() const {
    return QStringLiteral("Connection to %1 lost \u2014 reconnecting in %2 s (%3/%4)")
        .arg(host_)
        .arg(remaining_)
        .arg(attempt_)
        .arg(OmbryLibrary::ReconnectPolicy::maxAttempts);
}

void ReconnectBanner::refreshText() {
    label_->setText(text());
    setAccessibleName(text());
}

void ReconnectBanner::scheduleTick() {
    // Each schedule covers one tick. The fired handle is dropped first, then a new one is stored.
    // From 2 the label shows 1, 0, 0 and so on: ticking goes on at 0, and isCounting stays true
    // until stopTimer.
    tick_ = clock_->schedule(tickSeconds, [this] {
        tick_.reset();
        remaining_ = std::max<std::int64_t>(remaining_ - 1, 0);
        refreshText();
        scheduleTick();
    });
}

// May be called repeatedly; without a pending tick it does nothing.
void ReconnectBanner::stopTimer() {
    if (tick_) tick_->cancel();
    tick_.reset();
}

void ReconnectBanner::nowTapped() {
    // Stopped before the callback, which may hide the banner and mark it for deletion; nothing
    // touches the banner afterwards.
    stopTimer();
    if (onNow) onNow();
}

void ReconnectBanner::cancelTapped() {
    stopTimer();
    if (onCancel) onCancel();
}

void ReconnectBanner::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        nowTapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ReconnectBanner::eventFilter(QObject* watched, QEvent* event) {
    // The base class's answer lets the watched events continue to the pane and the application.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) applyPalette();
    return QWidget::eventFilter(watched, event);
}

void ReconnectBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ApplicationPaletteChange)
        applyPalette();
}

void ReconnectBanner::applyPalette() {
    const QColor background = QApplication::palette().color(QPalette::Window);
    const QString sheet =
        QStringLiteral("#reconnectBanner { background: %1; border-radius: %2px; }")
            .arg(background.name())
            .arg(cornerRadius);
    // Setting a style sheet itself raises a style change, which leads back here through
    // changeEvent; the comparison ends that loop.
    if (styleSheet() != sheet) setStyleSheet(sheet);
}

void ReconnectBanner::place() {
    QWidget* pane = parentWidget();
    if (!pane) return;
    const QSize size = sizeHint();
    resize(size);
    // A pane of 800 by 600 and a banner of 400 by 40 give x = 200 and y = 600 - 16 - 40 = 544. In
    // a pane narrower than the banner x turns negative, and the banner overhangs both sides
    // equally.
    move((pane->width() - size.width()) / 2, pane->height() - bottomInset - size.height());
}

}  // namespace Ombry
