// Arrange mode's overlay: construction, following the tab, cards and thumbnails, selection,
// grab and moves, putting back and ending.
#include "app/arrange/ArrangeModeView.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "OmbryLibrary/layout/PaneReadingOrder.h"
#include "app/arrange/LayoutCardView.h"
#include "app/arrange/PaneThumbnail.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using OmbryLibrary::LayoutRect;
using TermMux::SplitDirection;

namespace Ombry {

ArrangeModeView::ArrangeModeView(TabContentView* tab, DisplayAccessibility accessibility)
    : QWidget(tab),
      tab_(tab),
      accessibility_(accessibility),
      selected_(tab->focused()),
      entryDepth_(tab->layoutHistory().depth()),
      banner_(makeBanner()),
      bar_(makeBar()) {
    setObjectName(QStringLiteral("ArrangeModeView"));
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(tab->rect());
    tab->installEventFilter(this);
    reload();
}

ArrangeModeView::~ArrangeModeView() = default;

QRect ArrangeModeView::cardArea(QSize size) {
    return {cardAreaSide, cardAreaTop, std::max(0, size.width() - 2 * cardAreaSide),
            std::max(0, size.height() - cardAreaTop - cardAreaBottom)};
}

void ArrangeModeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.04f, 0.04f, 0.04f, 0.94f));
}

bool ArrangeModeView::eventFilter(QObject* watched, QEvent* event) {
    // A tab bar that appears when a pane moves to a new tab shrinks the tab while arranging.
    // The tab as the parent widget: while the tab is being destroyed it is no tab any more.
    QWidget* tab = parentWidget();
    if (tab && watched == tab && event->type() == QEvent::Resize) setGeometry(tab->rect());
    return QWidget::eventFilter(watched, event);
}

void ArrangeModeView::resizeEvent(QResizeEvent*) {
    placeChrome();
    layoutCards();
}

void ArrangeModeView::placeChrome() {
    const QSize bannerSize = banner_->sizeHint();
    banner_->setGeometry((width() - bannerSize.width()) / 2, bannerTop, bannerSize.width(),
                         bannerSize.height());
    const QSize barSize = bar_->sizeHint();
    bar_->setGeometry((width() - barSize.width()) / 2, height() - barSize.height() - barBottom,
                      barSize.width(), barSize.height());
}

bool ArrangeModeView::isPaneOfTab(PaneView* pane) const {
    return tab_ && pane && pane->parentWidget() == tab_ && tab_->contains(pane);
}

bool ArrangeModeView::isLive() const {
    return tab_ && parentWidget() == tab_ && tab_->isArranging;
}

LayoutCardView* ArrangeModeView::card(PaneView* pane) const {
    const auto found = cards_.find(pane);
    return found == cards_.end() ? nullptr : found->second.data();
}

std::vector<LayoutCardView*> ArrangeModeView::cardsInLeafOrder() const {
    std::vector<LayoutCardView*> out;
    if (!tab_) return out;
    for (PaneView* pane : tab_->panes())
        if (LayoutCardView* found = card(pane)) out.push_back(found);
    return out;
}

namespace {

// The leaf rectangles of the tab's tree in the area, each inset for its card.
std::vector<std::pair<PaneView*, QRect>> cardFrames(TabContentView& tab, QRect area) {
    std::vector<std::pair<PaneView*, QRect>> out;
    const LayoutRect in{double(area.x()), double(area.y()), double(area.width()),
                        double(area.height())};
    for (const auto& [pane, r] : tab.layoutSnapshot().frames(in)) {
        const int inset = ArrangeModeView::cardInset;
        const int x = int(std::lround(r.x)) + inset;
        const int y = int(std::lround(r.y)) + inset;
        const int w = std::max(0, int(std::lround(r.width)) - 2 * inset);
        const int h = std::max(0, int(std::lround(r.height)) - 2 * inset);
        out.emplace_back(pane, QRect(x, y, w, h));
    }
    return out;
}

}  // namespace

void ArrangeModeView::layoutCards() {
    if (!tab_) return;
    for (const auto& [pane, frame] : cardFrames(*tab_, cardArea(size())))
        if (LayoutCardView* found = card(pane)) found->setGeometry(frame);
}

void ArrangeModeView::reload() {
    if (!tab_) return;
    const std::vector<PaneView*> panes = tab_->panes();
    auto contains = [&](PaneView* pane) {
        return std::find(panes.begin(), panes.end(), pane) != panes.end();
    };
    for (auto entry = cards_.begin(); entry != cards_.end();) {
        if (!contains(const_cast<PaneView*>(entry->first))) {
            if (entry->second) entry->second->deleteLater(), entry->second->hide();
            entry = cards_.erase(entry);
        } else {
            ++entry;
        }
    }
    if (!(selected_ && selected_->parentWidget() == tab_ && contains(selected_)))
        selected_ = tab_->focused();
    if (grabbed_ &&
        !(grabbed_->pane && grabbed_->pane->parentWidget() == tab_ && contains(grabbed_->pane))) {
        grabbed_.reset();
        ++grabRevision_;
    }
    for (const auto& [pane, frame] : cardFrames(*tab_, cardArea(size()))) {
        LayoutCardView* found = card(pane);
        if (!found) found = makeCard(pane);
        found->setGeometry(frame);
        const bool selected = pane == selected_;
        if (found->isSelected != selected) {
            found->isSelected = selected;
            found->applyAppearance();
        }
        const bool grabbed = grabbedPane() == pane;
        if (found->isGrabbed != grabbed) {
            found->isGrabbed = grabbed;
            found->applyAppearance();
        }
        found->placeDescription = tab_->rearranger().placeDescription(pane);
        found->refresh();
    }
    if (LayoutCardView* grabbedCard = card(grabbedPane())) grabbedCard->raise();
    bar_->raise();
    placeChrome();
    refreshThumbnails();
}

LayoutCardView* ArrangeModeView::makeCard(PaneView* pane) {
    auto* made = new LayoutCardView(pane, accessibility_, this);
    QPointer<ArrangeModeView> self(this);
    QPointer<PaneView> weakPane(pane);
    made->onClick = [self, weakPane](LayoutCardView&, int clickCount) {
        if (!self || !weakPane) return;
        if (self->select(weakPane, false) && clickCount == 2) self->finish(true);
    };
    made->onAccessibilityPress = [self, weakPane] {
        return self && weakPane && self->select(weakPane, true);
    };
    made->arrangeActions = [self, weakPane] {
        return self && weakPane ? self->customActions(weakPane) : AccessibilityActions{};
    };
    cards_[pane] = made;
    made->stackUnder(bar_);
    made->show();
    return made;
}

void ArrangeModeView::refreshThumbnails() {
    for (const auto& [key, weakCard] : cards_) {
        LayoutCardView* target = weakCard;
        if (!target || !target->pane()) continue;
        if (!paneHasRenderer(target->pane())) {
            target->setThumbnail(std::nullopt);
            continue;
        }
        QPointer<LayoutCardView> weak(target);
        renderPaneThumbnail(target->pane(), [weak](std::optional<QImage> image) {
            if (weak) weak->setThumbnail(std::move(image));
        });
    }
}

void ArrangeModeView::startThumbnails() {
    refreshThumbnails();
    if (accessibility_.reduceMotion) return;
    thumbnailTimer_ = new QTimer(this);
    thumbnailTimer_->setInterval(thumbnailIntervalMs);
    connect(thumbnailTimer_, &QTimer::timeout, this, &ArrangeModeView::refreshThumbnails);
    thumbnailTimer_->start();
}

bool ArrangeModeView::select(PaneView* pane, bool announce) {
    if (!isLive() || !isPaneOfTab(pane)) return false;
    if (grabbed_ && grabbed_->pane != pane) return false;
    selected_ = pane;
    for (const auto& [key, weakCard] : cards_) {
        if (!weakCard) continue;
        const bool selected = weakCard->pane() && weakCard->pane() == pane;
        if (weakCard->isSelected != selected) {
            weakCard->isSelected = selected;
            weakCard->applyAppearance();
        }
    }
    if (announce)
        announceForAccessibility(pane->displayName() + QStringLiteral(", ") +
                                     tab_->rearranger().placeDescription(pane) + QLatin1Char('.'),
                                 this);
    return true;
}

void ArrangeModeView::afterChange() {
    reload();
    if (!selected_) return;
    if (window()) setFocus(Qt::OtherFocusReason);
    select(selected_, false);
}

void ArrangeModeView::toggleGrab() {
    if (!tab_ || !selected_) return;
    PaneView* pane = selected_;
    if (grabbed_) {
        PaneView* was = grabbed_->pane;
        grabbed_.reset();
        ++grabRevision_;
        if (LayoutCardView* found = card(was); found && found->isGrabbed) {
            found->isGrabbed = false;
            found->applyAppearance();
        }
        announceForAccessibility(pane->displayName() + QStringLiteral(" dropped, ") +
                                     tab_->rearranger().placeDescription(pane) + QStringLiteral(". ") +
                                     tab_->paneCountPhrase(),
                                 this);
        return;
    }
    if (tab_->panes().size() < 2) {
        QApplication::beep();
        return;
    }
    grabbed_ = Grab{pane, tab_->layoutHistory().depth()};
    ++grabRevision_;
    if (LayoutCardView* found = card(pane)) {
        if (!found->isGrabbed) {
            found->isGrabbed = true;
            found->applyAppearance();
        }
        found->raise();
        bar_->raise();
    }
    announceGrab();
}

void ArrangeModeView::moveGrabbed(SplitDirection direction, bool place) {
    if (!tab_ || !grabbedPane()) return;
    PaneView* pane = grabbedPane();
    if (place) {
        if (PaneView* neighbour = tab_->neighborPane(pane, direction))
            tab_->rearranger().placePane(pane, neighbour, direction);
        else
            QApplication::beep();
    } else {
        tab_->rearranger().swapPane(pane, direction);
    }
    afterChange();
    announceGrab();
}

void ArrangeModeView::announceGrab() {
    PaneView* pane = grabbedPane();
    if (!tab_ || !pane) return;
    PaneView* neighbour = tab_->neighborPane(pane, SplitDirection::left);
    if (!neighbour) neighbour = tab_->neighborPane(pane, SplitDirection::right);
    QString text = pane->displayName() + QStringLiteral(" grabbed, ") +
                   tab_->rearranger().placeDescription(pane) + QLatin1Char('.');
    if (neighbour)
        text += QStringLiteral(" Arrows swap, for example with ") + neighbour->displayName() +
                QStringLiteral("; Shift arrows place beside.");
    text += QStringLiteral(" Space drops, Escape puts it back.");
    announceForAccessibility(text, this);
}

void ArrangeModeView::undoWhileAbove(long long depth) {
    // The history's depth counts every recorded step, also past its 50-entry limit; steps that
    // fell off the stack can no longer be undone, so the loop also ends with an empty stack.
    while (tab_ && tab_->layoutHistory().depth() > depth &&
           !tab_->layoutHistory().undoStack().empty())
        if (!tab_->layoutChanges().undo()) break;
}

void ArrangeModeView::putBack(PaneView* pane, long long depth) {
    if (!tab_) return;
    const QString name = pane ? pane->displayName() : QString();
    undoWhileAbove(depth);
    grabbed_.reset();
    ++grabRevision_;
    afterChange();
    announceForAccessibility(name + QStringLiteral(" put back."), this);
}

void ArrangeModeView::finish(bool commit) {
    if (!tab_) {
        hide();
        setParent(nullptr);
        deleteLater();
        return;
    }
    if (!commit) undoWhileAbove(entryDepth_);
    if (thumbnailTimer_) {
        thumbnailTimer_->stop();
        delete thumbnailTimer_;
        thumbnailTimer_ = nullptr;
    }
    TabContentView* tab = tab_;
    PaneView* target = isPaneOfTab(selected_) ? selected_.data() : tab->focused();
    end(*tab, target);
    announceForAccessibility(commit ? QStringLiteral("Arrange done. ") + tab->paneCountPhrase()
                                    : QStringLiteral("Arrange cancelled. Layout restored."),
                             tab);
}

std::vector<QWidget*> ArrangeModeView::accessibilityChildren() const {
    std::vector<QWidget*> out;
    if (!tab_) return out;
    const auto frames =
        tab_->paneFrames(LayoutRect{0, 0, double(tab_->width()), double(tab_->height())}, 0);
    for (PaneView* pane : OmbryLibrary::paneReadingOrder(frames))
        if (LayoutCardView* found = card(pane)) out.push_back(found);
    out.push_back(bar_);
    return out;
}

}  // namespace Ombry
