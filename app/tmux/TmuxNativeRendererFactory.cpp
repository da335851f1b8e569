/*
 * Binds a point size and scale into a function that makes a new renderer on each call, whichever
 * pane it is for.
 */
#include "app/tmux/TmuxNativeRendererFactory.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "app/profile/DefaultTerminalFontSize.h"

namespace Ombry::TmuxNativeRendererFactory {
namespace {

constexpr double fallbackScale = 2;

double openingScale() {
    if (const QWidget* window = QApplication::activeWindow()) return window->devicePixelRatioF();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
    return fallbackScale;
}

}  // namespace

MakeRenderer withSize(double pointSize, double scale, Make make) {
    return [pointSize, scale,
            make = std::move(make)](const TermMux::TmuxNativeProjection::PaneID&) {
        std::unique_ptr<Renderer> renderer;
        // Only standard exceptions become the null case below, so the coordinator sees the same
        // failure for a throw and for a null result; anything else passes through.
        try {
            renderer = make(pointSize, scale);
        } catch (const std::exception&) {
            // A glyph atlas that cannot be made is no renderer either.
        }
        if (!renderer)
            throw TermMux::TmuxNativeAttachmentCoordinator::PresentationFailure::metalUnavailable;
        return std::shared_ptr<Renderer>(std::move(renderer));
    };
}

MakeRenderer forOpening() {
    // Both values are evaluated here, so panes added later match the first ones even if the window
    // has moved to another screen.
    return withSize(defaultTerminalFontSize(), openingScale(), &Renderer::make);
}

}  // namespace Ombry::TmuxNativeRendererFactory
