// The overview's tab card: cells laid out like the tab's split tree, their thumbnails, styling,
// hit test and presses.
#include "app/overview/OverviewTabCard.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/arrange/PaneThumbnail.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {
namespace {

// Draws one tab as a card and reports presses and pane drags through callbacks. reload rebuilds
// the cells, then layoutCells places them and restyleCells sets their dimming and borders;
// paintEvent only reads these stored values. Thumbnails come later, through callbacks that must
// cope with a card or cell that has changed since. Layout and the hit test both take their
// rectangles from paneRects. Labels keep their uncut text under the property named here, and title
// reads that instead of the visible text.
constexpr const char* fullTextProperty = "fullText";

// The label shows the whole text cut at its width with an ellipsis.
void setElided(QLabel* label, const QString& text) {
    label->setProperty(fullTextProperty, text);
    const int room = std::max(
        0, label->width() - label->contentsMargins().left() - label->contentsMargins().right());
    label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, room));
}

// Cutting starts again from the stored text, so a label that was narrowed regains its letters when
// it widens.
void elideToWidth(QLabel* label) {
    setElided(label, label->property(fullTextProperty).toString());
}

QLabel* makeLabel(QWidget* parent, double points, QFont::Weight weight) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    // Mouse events pass through the label to the card, which does the hit test for its whole
    // surface.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QRectF rectOf(const OmbryLibrary::LayoutRect& r) {
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

OverviewTabCard::OverviewTabCard(TerminalWindow* tabWindow, QWidget* parent)
    : QWidget(parent), tabWindow_(tabWindow), title_(makeLabel(this, 12, QFont::DemiBold)) {
    installOverviewAccessibility();
    title_->setStyleSheet(QStringLiteral("color: white;"));
    reload();
}

TerminalWindow* OverviewTabCard::tabWindow() const {
    return tabWindow_;
}

QString OverviewTabCard::title() const {
    return title_->property(fullTextProperty).toString();
}

std::vector<PaneView*> OverviewTabCard::tabPanes() const {
    if (!tabWindow_ || !tabWindow_->content()) return {};
    return tabWindow_->content()->panes();
}

void OverviewTabCard::reload() {
    // The labels are children of the card and a cell does not delete its own, so without this the
    // old names would stay on screen.
    for (Cell& cell : cells_) delete cell.label;
    cells_.clear();
    for (PaneView* pane : tabPanes()) cells_.push_back(makeCell(pane));
    const QString windowTitle = tabWindow_ ? tabWindow_->title() : QString();
    setElided(title_, windowTitle.isEmpty() ? QStringLiteral("Ombry") : windowTitle);
    layoutCells();
    // matching and selectedPane outlast a reload and are applied to the new cells here. Thumbnails
    // do not: the new cells have none until refreshThumbnails delivers.
    restyleCells();
}

OverviewTabCard::Cell OverviewTabCard::makeCell(PaneView* pane) {
    Cell cell;
    cell.pane = pane;
    cell.label = makeLabel(this, 10, QFont::Medium);
    cell.label->setContentsMargins(3, 0, 3, 0);
    setElided(cell.label, pane->displayName());
    // A child added to a widget that is already visible stays hidden until it is shown.
    cell.label->show();
    return cell;
}

void OverviewTabCard::styleLabel(Cell& cell) {
    // Alpha runs from 0 to 255 here. A kept label gets 255 for the text and 166 for the
    // background; a dimmed one, at 0.4, gets 102 and 66.
    cell.label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, %1); "
                                             "background: rgba(0, 0, 0, %2);")
                                  .arg(int(std::lround(255 * cell.labelAlpha)))
                                  .arg(int(std::lround(255 * 0.65 * cell.labelAlpha))));
}

OmbryLibrary::LayoutRect OverviewTabCard::paneArea(QSizeF card) {
    // The margin is 8 on the left, right and bottom, with 30 on top for the title. A card of 300
    // by 200 leaves 284 by 162.
    return {8, 30, std::max(card.width() - 16, 0.0), std::max(card.height() - 38, 0.0)};
}

// Read anew from the tab on each call, so the hit test follows a changed split tree even before
// layoutCells has run again.
std::vector<std::pair<PaneView*, OmbryLibrary::LayoutRect>> OverviewTabCard::paneRects() const {
    if (!tabWindow_ || !tabWindow_->content()) return {};
    return tabWindow_->content()->layoutSnapshot().frames(paneArea(size()));
}

void OverviewTabCard::layoutCells() {
    title_->setGeometry(10, 7, std::max(0, width() - 20), 18);
    elideToWidth(title_);
    const auto rects = paneRects();
    for (Cell& cell : cells_) {
        // Cells are matched by pane and not by index, because the tree may have changed since the
        // last reload.
        const auto found = std::find_if(rects.begin(), rects.end(), [&](const auto& entry) {
            return cell.pane && entry.first == cell.pane;
        });
        // A cell whose pane has no rectangle keeps its frames.
        if (found == rects.end()) continue;
        cell.frame = rectOf(found->second).adjusted(cellInset, cellInset, -cellInset, -cellInset);
        // The label ends 2 above the bottom of the frame: with the bottom at 130 it spans 113 to
        // 128.
        cell.label->setGeometry(QRectF(cell.frame.x() + 3, cell.frame.bottom() - 17,
                                       cell.frame.width() - 6, labelHeight)
                                    .toRect());
        elideToWidth(cell.label);
    }
    update();
}

void OverviewTabCard::restyleCells() {
    for (Cell& cell : cells_) {
        // No set means no search and keeps every pane, while an empty set dims them all.
        const bool kept = !matching || (cell.pane && matching->contains(cell.pane));
        cell.opacity = kept ? 1.0 : dimmedOpacity;
        cell.labelAlpha = kept ? 1.0 : dimmedLabelAlpha;
        // The null test matters: without it, a cell whose pane is gone would equal an empty
        // selectedPane and get the outline.
        const bool chosen = cell.pane && cell.pane == selectedPane;
        cell.borderWidth = chosen ? selectedPaneBorder : 1;
        cell.accentBorder = chosen;
        styleLabel(cell);
    }
    update();
}

void OverviewTabCard::refreshThumbnails() {
    // An image may arrive after the card or pane is gone, hence the weak pointers. The callback
    // finds its cell by pane, since a reference into cells_ would dangle after a reload.
    QPointer<OverviewTabCard> weak(this);
    for (const Cell& cell : cells_) {
        if (!cell.pane || !paneHasRenderer(cell.pane)) continue;
        QPointer<PaneView> pane = cell.pane;
        renderPaneThumbnail(cell.pane, [weak, pane](std::optional<QImage> image) {
            // A missing image keeps the previous one; a rebuilt card has other cells.
            if (!weak || !pane || !image) return;
            for (Cell& each : weak->cells_)
                if (each.pane == pane) each.thumbnail = std::move(image);
            weak->update();
        });
    }
}

PaneView* OverviewTabCard::pane(QPointF at) const {
    // The full rectangles are used, so a press in the thin gap around a thumbnail still hits its
    // pane. A press on the title gives null.
    for (const auto& [hit, rect] : paneRects())
        if (rectOf(rect).contains(at)) return hit;
    return nullptr;
}

QString OverviewTabCard::accessibilityLabel() const {
    const auto panes = tabPanes();
    QStringList names;
    // The names are limited to the panes the search keeps, but the count is not: with one of three
    // kept, the label says "3 panes" and names one.
    for (PaneView* pane : panes)
        if (!matching || matching->contains(pane)) names << pane->displayName();
    QString label = QStringLiteral("Tab ") + title() + QStringLiteral(", ") +
                    QString::number(panes.size()) +
                    (panes.size() == 1 ? QStringLiteral(" pane") : QStringLiteral(" panes")) +
                    QStringLiteral(": ") + names.join(QStringLiteral(", "));
    if (isSelected) label += QStringLiteral(", selected");
    return label;
}

void OverviewTabCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(background, QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    for (const Cell& cell : cells_) {
        if (!cell.pane || cell.frame.isEmpty()) continue;
        painter.save();
        painter.setOpacity(cell.opacity);
        QPainterPath shape;
        shape.addRoundedRect(cell.frame, cellCornerRadius, cellCornerRadius);
        painter.fillPath(shape, Qt::black);
        if (cell.thumbnail && !cell.thumbnail->isNull()) {
            // Aspect fill, cut at the rounded frame.
            painter.setClipPath(shape);
            const QSizeF image = cell.thumbnail->size();
            // The larger ratio makes the image cover the frame. An image of 800 by 600 in a frame
            // of 200 by 100 is scaled by 0.25 to 200 by 150, and 25 is cut off at the top and
            // bottom.
            const double scale =
                std::max(cell.frame.width() / image.width(), cell.frame.height() / image.height());
            QRectF target(QPointF(), image * scale);
            target.moveCenter(cell.frame.center());
            painter.drawImage(target, *cell.thumbnail);
            // Clipping ends before the border is drawn, or the outer half of its line would be cut
            // away.
            painter.setClipping(false);
        }
        QColor border = cell.accentBorder ? accent : QColor::fromRgbF(1, 1, 1, 0.2f);
        painter.setPen(QPen(border, cell.borderWidth));
        painter.drawPath(shape);
        painter.restore();
    }
    if (isSelected) {
        painter.setPen(QPen(accent, ringWidth));
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(ringInset, ringInset, -ringInset, -ringInset), ringRadius,
            ringRadius);
    }
    if (isDropTarget) {
        painter.setPen(QPen(accent, 3));
        painter.drawPath(background);
    }
}

void OverviewTabCard::resizeEvent(QResizeEvent*) {
    layoutCells();
}

void OverviewTabCard::press(QMouseEvent* event, int clickCount) {
    PaneView* hit = pane(event->position());
    // The press is recorded before onClick runs, because that callback may destroy the card. After
    // it, nothing of the card is used, and alive decides whether the event is accepted.
    if (hit) downPane_ = Press{hit, event->globalPosition()};
    QPointer<OverviewTabCard> alive(this);
    if (onClick) onClick(*this, hit, clickCount);
    if (alive) event->accept();
}

void OverviewTabCard::mousePressEvent(QMouseEvent* event) {
    press(event, 1);
}

// Qt sends this in place of the second press, so onClick has already had a count of 1 for the
// first.
void OverviewTabCard::mouseDoubleClickEvent(QMouseEvent* event) {
    press(event, 2);
}

void OverviewTabCard::mouseMoveEvent(QMouseEvent* event) {
    if (!downPane_) return;
    const QPointF moved = event->globalPosition() - downPane_->globalPosition;
    // A move of 3 by 2 is about 3.6 and still a click; 3 by 3 is about 4.2 and starts a drag.
    if (std::hypot(moved.x(), moved.y()) < dragDistance) return;
    QPointer<PaneView> pane = downPane_->pane;
    // Clearing the press first means one press reports at most one drag, as later moves return at
    // the top.
    downPane_.reset();
    if (pane && onDragPane) onDragPane(*this, pane, event->globalPosition());
}

void OverviewTabCard::mouseReleaseEvent(QMouseEvent*) {
    downPane_.reset();
}

}  // namespace Ombry
