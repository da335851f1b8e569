// The pane title bar: labels, colours, drawing and gestures.
#include "app/pane/PaneTitleBar.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "app/menu/MenuModel.h"
#include "app/pane/PaneTab.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/widgets/ElidedLabel.h"

namespace Ombry {
namespace {

// Builds the bar's widgets once, then turns each new PaneTitleInfo into label texts and colours,
// and mouse input into callbacks. apply() and setActive() store the new state first and then call
// updateColors(), which restyles only when its inputs differ from the set it painted last.
// Presses, moves and menu requests need the pane, held by a weak pointer: a left press focuses it
// through its tab and arms drag_, and later moves may start a drag. The text getters read the
// labels back, so they report what is shown.
constexpr int dotSize = 8;
constexpr QColor secondaryText(160, 160, 160);
constexpr QColor primaryText(235, 235, 235);

// Narrow panes shorten the texts that give way at their end, with an ellipsis.
QLabel* makeLabel(QWidget* parent, int pointSize, bool bold, bool givesWay = true) {
    QLabel* label =
        givesWay ? new ElidedLabel(QString(), Qt::ElideRight, parent) : new QLabel(parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    // Names, branches and hosts are outside text; without this QLabel would guess the format and
    // could render markup found in them.
    label->setTextFormat(Qt::PlainText);
    // Whole while there is room, shortened (down to nothing) when there is not.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

void setColor(QLabel* label, const QColor& color, const QString& extra = {}) {
    // setStyleSheet replaces the label's whole sheet, so a label with a background has to pass it
    // in extra on every call or lose it when recoloured.
    label->setStyleSheet(QStringLiteral("color: %1; %2").arg(color.name(QColor::HexArgb), extra));
}

}  // namespace

PaneTitleBar::VisibilityMode PaneTitleBar::visibilityMode() {
    const auto word = AppDefaults::shared().string("pane.titleBar");
    if (word == "always") return VisibilityMode::always;
    if (word == "never") return VisibilityMode::never;
    return VisibilityMode::automatic;
}

PaneTitleBar::PaneTitleBar(PaneView* pane) : pane_(pane) {
    setAutoFillBackground(true);
    dot_ = new QWidget(this);
    dot_->setFixedSize(dotSize, dotSize);
    dot_->hide();
    nameLabel_ = makeLabel(this, 10, true);
    branchLabel_ = makeLabel(this, 9, false);
    hostLabel_ = makeLabel(this, 8, true);
    // The status is short and always whole.
    statusLabel_ = makeLabel(this, 9, false, false);
    statusLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    for (QLabel* label : {branchLabel_, hostLabel_}) label->hide();
    menuButton_ = new QToolButton(this);
    menuButton_->setText(QStringLiteral("⋯"));
    menuButton_->setAutoRaise(true);
    menuButton_->setFixedSize(28, 22);
    connect(menuButton_, &QToolButton::clicked, this, [this] {
        // No pointer position here: the button is the anchor, while contextMenuEvent passes the
        // place of the right click.
        if (pane_ && onMenu) onMenu(pane_, menuButton_, std::nullopt);
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 0, 3, 0);
    row->setSpacing(7);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(nameLabel_);
    row->addWidget(branchLabel_);
    row->addWidget(hostLabel_);
    // The stretch takes the spare width, which keeps the status and the button at the right edge.
    row->addStretch(1);
    row->addWidget(statusLabel_);
    row->addWidget(menuButton_);
    setAccessibleName(QString());
    // colouring_ is still empty, so this first call paints even though the bar is inactive and has
    // no information yet.
    updateColors();
}

void PaneTitleBar::apply(const PaneTitleInfo& info) {
    // An empty info_ equals no value, so the first call passes. While a command runs, its seconds
    // differ at each update, and the texts are set again.
    if (info_ == info) return;
    // Stored before updateColors() below, which takes the status from info_ and not from the
    // argument.
    info_ = info;
    dot_->setVisible(info.color.has_value());
    if (info.color)
        dot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                                .arg(paneColorValue(*info.color).name()));
    nameLabel_->setText(info.name);
    branchLabel_->setVisible(info.branch.has_value());
    branchLabel_->setText(info.branch ? QStringLiteral("⎇ ") + *info.branch : QString());
    hostLabel_->setVisible(info.host.has_value());
    // The spaces at both ends are padding inside the label's coloured background, so hostText()
    // returns them too.
    hostLabel_->setText(info.host ? QStringLiteral(" ssh ") + *info.host + QLatin1Char(' ')
                                  : QString());
    statusLabel_->setText(info.statusText());
    updateColors();
    setAccessibleName(info.accessibilityDescription());
    menuButton_->setAccessibleName(localizedTitle("TerminalReading", "Pane menu for %@")
                                       .replace(QStringLiteral("%@"), info.name));
    setToolTip(info.toolTip().value_or(QString()));
}

void PaneTitleBar::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    updateColors();
    // paintEvent draws the bottom line from active_, so a change of focus needs a repaint besides
    // the new colours.
    update();
}

void PaneTitleBar::updateColors() {
    const bool contrast = increaseContrast();
    // Restyling is costly and the running time changes every second: only a change of focus,
    // contrast or the kind of status recolours the bar.
    const int statusKind = info_ ? int(info_->status.index()) : -1;
    // The kind is the variant's index: Running at 5 and at 6 seconds are both 0, and Failed is 1
    // whatever its code. -1 means that no information was applied yet.
    const auto colouring = std::tuple(active_, contrast, statusKind);
    if (colouring_ == colouring) return;
    colouring_ = colouring;
    QPalette background = palette();
    const int level = active_ ? 41 : 28;  // white 0.16 or 0.11
    background.setColor(QPalette::Window, QColor(level, level, level));
    setPalette(background);
    setColor(nameLabel_, active_ || contrast ? primaryText : secondaryText);
    setColor(branchLabel_, contrast ? primaryText : secondaryText);
    setColor(hostLabel_, primaryText,
             QStringLiteral("background: rgba(48, 176, 199, 64); border-radius: 4px;"));
    // Running and no status keep this grey; a failure turns red and a success green.
    QColor status = secondaryText;
    if (info_ && std::holds_alternative<PaneTitleInfo::Failed>(info_->status))
        status = QColor(255, 69, 58);
    else if (info_ && std::holds_alternative<PaneTitleInfo::Succeeded>(info_->status))
        status = QColor(48, 209, 88);
    setColor(statusLabel_, status);
}

QString PaneTitleBar::nameText() const {
    return nameLabel_->text();
}
std::optional<QString> PaneTitleBar::branchText() const {
    // isHidden() tells whether the label itself was hidden, so the answer holds while the bar or
    // its window is not on screen; isVisible() would be false then.
    if (branchLabel_->isHidden()) return std::nullopt;
    return branchLabel_->text();
}
std::optional<QString> PaneTitleBar::hostText() const {
    if (hostLabel_->isHidden()) return std::nullopt;
    return hostLabel_->text();
}
QString PaneTitleBar::statusText() const {
    return statusLabel_->text();
}
bool PaneTitleBar::showsDot() const {
    return !dot_->isHidden();
}

void PaneTitleBar::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!active_) return;
    const int line = increaseContrast() ? 2 : 1;
    QPainter painter(this);
    // At a height of 26 the line of 1 pixel lies at y 25, the last row inside the bar.
    painter.fillRect(QRect(0, height() - line, width(), line),
                     palette().color(QPalette::Highlight));
}

void PaneTitleBar::mousePressEvent(QMouseEvent* event) {
    if (!pane_) return;
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    drag_.press(event->globalPosition().toPoint());
    // A pane in no tab gets no focus call, but its drag is armed all the same.
    if (PaneTab* tab = PaneTab::of(*pane_)) tab->focus(pane_, true);
}

void PaneTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (!pane_) return;
    // An empty result from move() means that this event starts no drag.
    if (const auto start = drag_.move(event->globalPosition().toPoint()); start && onDragStart)
        onDragStart(pane_, *start);
}

void PaneTitleBar::mouseReleaseEvent(QMouseEvent*) {
    drag_.release();
}

void PaneTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers the second press of a double click here and not to mousePressEvent; releasing
    // leaves no armed drag for moves made before the button goes up.
    drag_.release();
    if (pane_ && event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick(pane_);
}

void PaneTitleBar::contextMenuEvent(QContextMenuEvent* event) {
    if (pane_ && onMenu) onMenu(pane_, this, event->globalPos());
}

}  // namespace Ombry
