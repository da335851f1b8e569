// The pane view's part in screenshot mode (clicks, drags and releases not for the program, the
// context menu, frames, resizes) and the sticky command header.
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include "app/pane/PaneContextMenu.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/PaneView.h"
#include "app/pane/StickyHeaderView.h"
#include "app/screenshot/PaneScreenshotMode.h"

namespace Ombry {

// Connects a surface view's events to screenshot mode and to the pane. The mouse, menu and copy
// hooks answer whether the pane takes the event, and the hooks hold the pane through a QPointer,
// so they do nothing once it is gone. Each presented frame is reported to the mode first and then
// updates or hides the sticky header, which gives way while the mode is on.
void PaneView::installScreenshotHooks(PaneSurfaceView& view) {
    QPointer<PaneView> self(this);
    // While the bar is shown, a pointer event the program does not track belongs to the mode.
    const auto forMode = [self](const QMouseEvent& event) {
        if (!self || !self->screenshot_->isOn()) return false;
        auto* surface = qobject_cast<PaneSurfaceView*>(self->surface_);
        return surface && !surface->shouldReportMouse(event.modifiers());
    };
    view.onMousePress = [self, forMode](QMouseEvent& event) {
        // Tried before the mode, so a Ctrl-click on a path works the same with the bar shown or
        // hidden.
        if (self && self->commandClickOnPath(event)) return true;
        if (!forMode(event)) return false;
        if (event.button() == Qt::LeftButton) {
            self->focusSurface();
            self->screenshot_->handleClick(event);
        }
        // A right press is left unclaimed for the context menu, and the release hook makes the
        // same exception. Other buttons are claimed, though only the left one acts.
        return event.button() != Qt::RightButton;
    };
    view.onMouseMove = forMode;
    view.onMouseRelease = [forMode](QMouseEvent& event) {
        return event.button() != Qt::RightButton && forMode(event);
    };
    view.pathLink = [self](std::int64_t column, std::int64_t row) {
        return self ? self->pathLink(column, row) : std::nullopt;
    };
    view.onContextMenu = [self](QContextMenuEvent& event) {
        if (!self) return false;
        auto* surface = qobject_cast<PaneSurfaceView*>(self->surface_);
        if (!surface) return false;
        const QPointF pixel = surface->pixelPoint(event.pos());
        const auto cell = surface->gridPoint(pixel.x(), pixel.y());
        if (!self->screenshot_->isOn())
            return PaneContextMenu::popUp(*self, {cell.row, cell.column}, event);
        QMenu* menu = self->screenshot_->contextMenu(cell.row, self);
        // popup returns at once, so the menu has to outlive this call and delete itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event.globalPos());
        return true;
    };
    view.onPresentFrame = [self](const std::optional<TermEngine::StickyCommand>& sticky) {
        if (!self) return;
        self->screenshot_->frameWasPresented();
        self->didPresentFrame(sticky);
    };
    // While the bar is shown, copying copies the screenshot image.
    view.onCopy = [self] {
        if (!self || !self->screenshot_->isOn()) return false;
        self->screenshot_->exports().copyImage();
        return true;
    };
    view.onTerminalGridWillResize = [self] {
        if (self) self->screenshot_->gridWillResize();
    };
}

void PaneView::didPresentFrame(const std::optional<TermEngine::StickyCommand>& sticky) {
    auto* surface = qobject_cast<PaneSurfaceView*>(surface_);
    if (!sticky || screenshot_->isOn() || !surface) {
        hideStickyHeader();
        return;
    }
    // Created by the first frame that needs it and reused afterwards; the pane owns it as its
    // parent.
    if (!stickyHeader_) {
        stickyHeader_ = new StickyHeaderView(this);
        QPointer<PaneView> self(this);
        stickyHeader_->onToggle = [self](std::int64_t promptRow) {
            if (!self) return;
            if (auto* terminal = self->surfaceSession()) terminal->toggleFoldAtPromptRow(promptRow);
            if (auto* view = qobject_cast<PaneSurfaceView*>(self->surface_)) {
                view->setForceFrame(true);
                view->requestRender();
            }
        };
    }
    const double scale = surface->devicePixelRatioF();
    // The cell height is in device pixels and widget geometry is not: a height of 40 at scale 2
    // gives 20, plus the extra height.
    const int cellPoints = static_cast<int>(surface->geo().metrics.cellHeight / scale);
    stickyHeader_->setGeometry(0, 0, width(), cellPoints + StickyHeaderView::extraHeight);
    stickyHeader_->show(*sticky);
    stickyHeader_->raise();
    // Raising the header puts it above its siblings, so a visible toast is raised again to stay on
    // top.
    if (toast_->isVisible()) toast_->raise();
}

void PaneView::hideStickyHeader() {
    if (stickyHeader_ && stickyHeader_->isVisible()) stickyHeader_->hide();
}

}  // namespace Ombry
