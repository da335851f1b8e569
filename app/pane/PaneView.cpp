// The pane view: surface, dim overlay, toast and exit banner.
#include "app/pane/PaneView.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

#include "app/pane/ExitBanner.h"

namespace Ombry {
namespace {
constexpr int bannerBottomInset = 16;
constexpr int toastMilliseconds = 2500;
}  // namespace

PaneView::PaneView(std::shared_ptr<PaneSession> session, QWidget* surface)
    : session_(std::move(session)), surface_(surface) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    surface_->setParent(this);
    surface_->installEventFilter(this);
    setFocusProxy(surface_);
    dim_ = new QWidget(this);
    dim_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dim_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 90);"));
    dim_->hide();
    toast_ = new QLabel(this);
    toast_->setAttribute(Qt::WA_TransparentForMouseEvents);
    toast_->setStyleSheet(QStringLiteral(
        "background: rgba(40, 40, 40, 220); color: white; padding: 4px 8px; border-radius: 6px;"));
    toast_->hide();
    toastTimer_ = new QTimer(this);
    toastTimer_->setSingleShot(true);
    connect(toastTimer_, &QTimer::timeout, toast_, &QWidget::hide);
}

PaneView::~PaneView() {
    surface_->removeEventFilter(this);
}

void PaneView::setActivePane(bool active) {
    active_ = active;
    dim_->setVisible(!active);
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
    toast_->adjustSize();
    toast_->setMaximumWidth(std::max(0, width() - 16));
    placeOverlays();
    toast_->show();
    toast_->raise();
    toastTimer_->start(toastMilliseconds);
}

QString PaneView::toastText() const {
    return toast_->isHidden() ? QString() : toast_->text();
}

void PaneView::attachExitBanner(ExitBanner* banner) {
    if (banner_) banner_->deleteLater();
    banner_ = banner;
    banner->setParent(this);
    banner->adjustSize();
    placeOverlays();
    banner->show();
    banner->raise();
}

void PaneView::resizeEvent(QResizeEvent*) {
    surface_->setGeometry(rect());
    dim_->setGeometry(rect());
    placeOverlays();
}

void PaneView::placeOverlays() {
    if (banner_) {
        QSize size = banner_->sizeHint().boundedTo(this->size());
        banner_->setGeometry((width() - size.width()) / 2,
                             height() - bannerBottomInset - size.height(), size.width(),
                             size.height());
    }
    toast_->move(8, 8);
}

bool PaneView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_ && event->type() == QEvent::FocusIn && onFocus) onFocus(this);
    return QWidget::eventFilter(watched, event);
}

}  // namespace Ombry
