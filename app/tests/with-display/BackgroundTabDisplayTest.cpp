#include <gtest/gtest.h>

#include <QImage>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/entry/AppDelegate.h"
#include "app/pane/PaneView.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

TermView::TerminalSurfaceView& surfaceOf(TerminalWindow* tab) {
    return *qobject_cast<TermView::TerminalSurfaceView*>(tab->content()->focused()->surface());
}

bool holdsDrawables(TerminalWindow* tab) {
    return surfaceOf(tab).drawing().holdsDrawables();
}

bool showsPrompt(TerminalWindow* tab) {
    auto& engine = *dynamic_cast<OmbrySession&>(tab->content()->focused()->session()).engine();
    for (std::int64_t row = 0; row < 5; ++row)
        if (engine.screenRowText(row, 200, true).find_first_not_of(' ') != std::string::npos)
            return true;
    return false;
}

// A frame with more than one colour in it: the prompt drawn over the background.
bool drawsText(TerminalWindow* tab) {
    const QImage frame = surfaceOf(tab).drawing().grabFrame();
    if (frame.isNull()) return false;
    const QRgb first = frame.pixel(0, 0);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.pixel(x, y) != first) return true;
    return false;
}

// The release delay of hidden panes, shortened for one test and put back afterwards.
class ShortReleaseDelay {
  public:
    explicit ShortReleaseDelay(double seconds)
        : saved_(TermView::TerminalSurfaceView::gpuReleaseDelay) {
        TermView::TerminalSurfaceView::gpuReleaseDelay = seconds;
    }
    ~ShortReleaseDelay() { TermView::TerminalSurfaceView::gpuReleaseDelay = saved_; }

  private:
    double saved_;
};

}  // namespace

// A tab in the background keeps its terminal and nothing for drawing it: once it has been
// hidden for the release delay, its pane holds no framebuffer, image or GL buffer, while the
// tab in front holds its own. Brought to the front again, it draws its screen anew, and the tab
// it covered lets its drawing go in turn.
TEST(BackgroundTabDisplayTest, AHiddenTabHoldsNoFramebufferAndDrawsAgainWhenShown) {
    Ombry::Testing::qtApp();
    installTerminalPaneFactory(Ombry::Testing::testTabServices());
    const ShortReleaseDelay delay(0.2);
    AppDelegate delegate{Ombry::Testing::ownWorkspaceServices()};
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* first = delegate.windows().front();
    ASSERT_TRUE(spinUntil([&] { return showsPrompt(first) && holdsDrawables(first); }));

    first->newWindowForTab();
    ASSERT_EQ(delegate.windows().size(), 2u);
    TerminalWindow* second = delegate.windows().back();
    ASSERT_TRUE(spinUntil([&] { return showsPrompt(second) && holdsDrawables(second); }));
    ASSERT_TRUE(spinUntil([&] { return !holdsDrawables(first); }))
        << "the background tab kept its framebuffer";
    EXPECT_TRUE(surfaceOf(first).isGPUReleased());
    EXPECT_TRUE(holdsDrawables(second));
    EXPECT_TRUE(showsPrompt(first));  // the terminal itself is kept

    first->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil([&] { return holdsDrawables(first) && drawsText(first); }))
        << "the tab brought back did not draw its screen";
    ASSERT_TRUE(spinUntil([&] { return !holdsDrawables(second); }))
        << "the tab sent to the background kept its framebuffer";

    for (auto* window : std::vector<TerminalWindow*>(delegate.windows())) window->close();
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
}
