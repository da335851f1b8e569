// The layout card's look, caption, mouse and accessibility.
#include "app/arrange/LayoutCardView.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "OmbryLibrary/library/LibraryHistoryRow.h"
#include "app/pane/PaneView.h"

namespace Ombry {
namespace {

// Turns a pane's state into a painted card, two captions and a spoken label. refresh() gathers the
// whole texts from the pane, and placeLabels() cuts them to the current width, so a resize repeats
// only the second step. The selected and grabbed flags reach the drawing through
// applyAppearance(), which has to be called after they are set. Presses leave through the
// callbacks, and the card itself changes no selection.
constexpr double imageCornerRadius = 8;
constexpr double imageOpacity = 0.9;
constexpr double plateCornerRadius = 6;
constexpr int captionInset = 4;
constexpr int dotSize = 10;
constexpr int textLeft = 12;
constexpr int nameLeftBesideDot = 28;
constexpr double liftShadowOffset = 8;

QColor white(double alpha) {
    QColor color(Qt::white);
    color.setAlphaF(float(alpha));
    return color;
}

}  // namespace

LayoutCardView::LayoutCardView(PaneView* pane, DisplayAccessibility accessibility,
                               QWidget* parent)
    : QWidget(parent),
      pane_(pane),
      accessibility_(accessibility),
      name_(new QLabel(this)),
      detail_(new QLabel(this)),
      dot_(new QWidget(this)) {
    setAttribute(Qt::WA_NoSystemBackground);
    QFont nameFont = font();
    nameFont.setPointSizeF(13);
    nameFont.setWeight(QFont::DemiBold);
    name_->setFont(nameFont);
    name_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont detailFont = font();
    detailFont.setPointSizeF(11);
    detail_->setFont(detailFont);
    detail_->setStyleSheet(
        QStringLiteral("color: rgba(255, 255, 255, 191); background: transparent;"));
    for (QLabel* label : {name_, detail_}) {
        // The labels and the dot let the mouse through, so a press on them reaches the card's own
        // handlers.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Pane names and commands may contain angle brackets, which automatic detection could take
        // for markup.
        label->setTextFormat(Qt::PlainText);
    }
    dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyAppearance();
    refresh();
}

LayoutCardView::Appearance LayoutCardView::appearanceFor(bool selected, bool grabbed,
                                                         bool reduceMotion) {
    Appearance look;
    // A pane that is both selected and grabbed gets the same border as one that is only selected;
    // the lift alone sets a grab apart, and reduced motion removes it.
    const bool emphasised = selected || grabbed;
    look.borderWidth = emphasised ? 3 : 1;
    look.accentBorder = emphasised;
    const bool lifted = grabbed && !reduceMotion;
    look.shadowOpacity = lifted ? liftShadowOpacity : 0;
    look.rotation = lifted ? liftRotation : 0;
    look.scale = lifted ? liftScale : 1;
    return look;
}

void LayoutCardView::applyAppearance() {
    appearance_ = appearanceFor(isSelected, isGrabbed, accessibility_.reduceMotion);
    update();
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // This marks which state changed, not its new value, so it is true for deselecting as
        // well.
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

std::optional<QString> LayoutCardView::runningCommand(const TermSession::CommandLog::Entry& entry) {
    if (entry.finished) return std::nullopt;
    return QString::fromStdString(entry.command);
}

void LayoutCardView::refresh() {
    if (!pane_) return;
    const PaneTitleInfo info = pane_->titleInfo(PaneView::Clock::now());
    nameText_ = info.name;
    QStringList parts;
    const TermMux::PaneSession& session = pane_->session();
    // A redacted title leaves out the folder here and the command below, but branch and host still
    // appear. A remote session shows no folder either.
    if (!info.redacted && !session.remote())
        if (auto folder = session.currentDirectory())
            parts << QString::fromStdString(OmbryLibrary::LibraryHistoryRow::abbreviatedPath(
                *folder, QDir::homePath().toStdString()));
    if (info.branch) parts << QStringLiteral("\u2387 ") + *info.branch;
    if (info.host) parts << QStringLiteral("ssh ") + *info.host;
    // The command needs three things: a running status, a title that isn't redacted and a last log
    // entry without a finish time.
    if (const auto* running = std::get_if<PaneTitleInfo::Running>(&info.status);
        running && !info.redacted)
        if (auto last = session.lastCommand())
            if (auto command = runningCommand(*last))
                parts << *command + QStringLiteral(" · ") +
                             PaneTitleInfo::durationText(running->seconds, false);
    detailText_ = parts.join(QStringLiteral(" · "));
    dot_->setVisible(info.color.has_value());
    dot_->setStyleSheet(info.color ? QStringLiteral("background: %1; border-radius: 5px;")
                                         .arg(paneColorValue(*info.color).name())
                                   : QString());
    // Must come after the dot's visibility is set, since the name's left edge depends on it.
    placeLabels();
}

void LayoutCardView::setThumbnail(std::optional<QImage> image) {
    thumbnail_ = std::move(image);
    update();
}

void LayoutCardView::placeLabels() {
    const int w = width();
    const int strip = height() - int(captionHeight);
    dot_->setGeometry(textLeft, strip + 10, dotSize, dotSize);
    // isVisibleTo() ignores whether the card itself is on screen. isVisible() would be false while
    // the card is still hidden, as during construction, and the name would be laid over the dot.
    const int x0 = dot_->isVisibleTo(this) ? nameLeftBesideDot : textLeft;
    // In a card 200 wide the name gets 162 beside a dot and 178 without one; the lower bound of 0
    // keeps a very narrow card from asking for a negative width.
    name_->setGeometry(x0, strip + 5, std::max(0, w - x0 - 10), 18);
    detail_->setGeometry(textLeft, strip + 24, std::max(0, w - 22), 16);
    // Long texts end in an ellipsis at the label's width.
    name_->setText(name_->fontMetrics().elidedText(nameText_, Qt::ElideRight, name_->width()));
    // The cut starts from the stored whole text, not from what the label shows, so widening the
    // card brings the missing words back.
    detail_->setText(
        detail_->fontMetrics().elidedText(detailText_, Qt::ElideRight, detail_->width()));
}

void LayoutCardView::resizeEvent(QResizeEvent*) {
    placeLabels();
}

void LayoutCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (appearance_.rotation != 0 || appearance_.scale != 1) {
        // Lifted: turned and enlarged about the centre, over a soft shadow.
        painter.translate(bounds.center());
        // QPainter takes degrees: -0.02 radians is about -1.15 degrees, a slight turn to the left.
        // The transform holds for the rest of the painting, so image, plate and border tilt
        // together.
        painter.rotate(appearance_.rotation * 180 / M_PI);
        painter.scale(appearance_.scale, appearance_.scale);
        painter.translate(-bounds.center());
        QColor shadow(Qt::black);
        shadow.setAlphaF(float(appearance_.shadowOpacity * 0.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(bounds.adjusted(4, liftShadowOffset, -4, 0), cornerRadius,
                                cornerRadius);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.08f, 0.08f, 0.08f, 1));
    painter.drawRoundedRect(bounds, cornerRadius, cornerRadius);
    // Without a usable image the dark background stays and the caption plate is still drawn.
    if (thumbnail_ && !thumbnail_->isNull()) {
        const QRectF area = bounds.adjusted(imageInset, imageInset, -imageInset, -imageInset);
        QPainterPath clip;
        clip.addRoundedRect(area, imageCornerRadius, imageCornerRadius);
        // The clip and the opacity are meant for the image alone; without the restore, plate and
        // border would also be clipped and faded.
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.setOpacity(imageOpacity);
        // Aspect fill: the image covers the area, centred across and held at its top edge, the
        // excess cut off. A terminal's text starts at the top: a card shorter than its pane cut
        // around the middle showed a fresh shell's prompt lines cut away and the card black.
        const QSizeF size =
            QSizeF(thumbnail_->size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // An image of 600 by 800 in an area of 200 by 100 is scaled to about 200 by 267: the top
        // 100 show and the lower 167 are clipped.
        const QRectF target(area.center().x() - size.width() / 2, area.top(), size.width(),
                            size.height());
        painter.drawImage(target, *thumbnail_);
        painter.restore();
    }
    QColor plate(Qt::black);
    plate.setAlphaF(float(accessibility_.increaseContrast ? contrastPlateAlpha : plateAlpha));
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(captionInset, bounds.height() - captionHeight - captionInset,
                                   bounds.width() - 2 * captionInset, captionHeight),
                            plateCornerRadius, plateCornerRadius);
    QPen border(appearance_.accentBorder ? palette().color(QPalette::Highlight) : white(0.15));
    border.setWidthF(appearance_.borderWidth);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so moving the path in by half the width, 1.5 for a border
    // of 3, keeps the whole line inside the card.
    const double half = appearance_.borderWidth / 2.0;
    painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), cornerRadius, cornerRadius);
}

void LayoutCardView::mousePressEvent(QMouseEvent* event) {
    if (onClick) onClick(*this, 1);
    event->accept();
}

void LayoutCardView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the first press of a double click as an ordinary press, so the callback gets 1 and
    // then 2, and the single-click action must be harmless before the double one.
    if (onClick) onClick(*this, 2);
    event->accept();
}

QString LayoutCardView::accessibilityLabel() const {
    if (!pane_) return {};
    QStringList parts{pane_->titleInfo(PaneView::Clock::now()).accessibilityDescription()};
    if (!placeDescription.isEmpty()) parts << placeDescription;
    // A grabbed pane is announced as grabbed even when it is also selected.
    if (isGrabbed)
        parts << QStringLiteral("grabbed");
    else if (isSelected)
        parts << QStringLiteral("selected");
    return parts.join(QStringLiteral(", "));
}

AccessibilityActions LayoutCardView::accessibilityActions() const {
    // Without the callback the card offers no custom actions.
    return arrangeActions ? arrangeActions() : AccessibilityActions{};
}

bool LayoutCardView::accessibilityPress() {
    if (onAccessibilityPress) return onAccessibilityPress();
    if (onClick) onClick(*this, 1);
    return true;
}

}  // namespace Ombry
