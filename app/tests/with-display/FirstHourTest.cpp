#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <chrono>

#include "TermEngine/engine/TerminalEngine.h"  // before any Qt header: the engine names a method emit
#include "app/entry/AppDelegate.h"
#include "app/pane/OmbrySession.h"
#include "app/pane/TerminalPaneFactory.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/QtApp.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

OmbrySession& sessionOf(PaneView* pane) {
    return dynamic_cast<OmbrySession&>(pane->session());
}

TermEngine::TerminalEngine& engineOf(PaneView* pane) {
    return *sessionOf(pane).engine();
}

// The pane's visible rows as text.
std::string screenOf(PaneView* pane) {
    std::string text;
    for (std::int64_t row = 0; row < 80; ++row)
        text += engineOf(pane).screenRowText(row, 300, true) + "\n";
    return text;
}

bool shows(PaneView* pane, const std::string& needle) {
    return screenOf(pane).find(needle) != std::string::npos;
}

bool showsPrompt(PaneView* pane) {
    return screenOf(pane).find_first_not_of(" \n") != std::string::npos;
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void typeLine(const std::string& text) {
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(text));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// What the X server shows of a widget: the screen's pixels, not a fresh offscreen render.
QImage onScreen(QWidget* widget) {
    QScreen* screen = widget->screen();
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return screen->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void keep(const QImage& image, const char* name) {
    QDir().mkpath(OMBRY_TEST_PICTURES);
    image.save(QStringLiteral(OMBRY_TEST_PICTURES "/") + QString::fromUtf8(name) + ".png");
}

// The box around every pixel that differs from the image's top-left (background) colour.
QRect inkBox(const QImage& image) {
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
    return box;
}

struct FirstHour : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        installTerminalPaneFactory();
        delegate.applicationDidFinishLaunching();
        ASSERT_EQ(delegate.windows().size(), 1u);
        window = delegate.windows().front();
        window->makeKeyAndOrderFront();
        ASSERT_TRUE(spinUntil([&] { return TerminalWindow::keyTerminalWindow() == window; }));
        ASSERT_TRUE(spinUntil([&] { return showsPrompt(window->content()->focused()); }));
    }
    void TearDown() override {
        for (auto* open : std::vector<TerminalWindow*>(delegate.windows())) open->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(100));
    }
    PaneView* focused() const { return window->content()->focused(); }

    AppDelegate delegate;
    TerminalWindow* window = nullptr;
};

// A pane added to an existing split draws its grid over its whole frame, also when it has the
// same size as its neighbour (both then share one program whose viewport must still be theirs).
TEST_F(FirstHour, NestedSplitDrawsItsGridFullSize) {
    // As a person does it: a new tab, a split, and a split of the new pane.
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return delegate.windows().size() == 2u; }));
    TerminalWindow* tab = delegate.windows().back();
    ASSERT_TRUE(spinUntil([&] { return TerminalWindow::keyTerminalWindow() == tab; }));
    ASSERT_TRUE(spinUntil([&] { return showsPrompt(tab->content()->focused()); }));
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return tab->content()->tree().panes().size() == 2u; }));
    ASSERT_TRUE(spinUntil([&] { return tab->content()->focused()->surface()->hasFocus(); }));
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return tab->content()->tree().panes().size() == 3u; }));
    PaneView* nested = tab->content()->focused();
    ASSERT_TRUE(spinUntil([&] { return showsPrompt(nested) && nested->surface()->hasFocus(); }));
    typeLine(
        "clear; yes ================================================================"
        "======================================================= | head -400; echo DONE");
    ASSERT_TRUE(spinUntil([&] { return shows(nested, "DONE"); }));
    Ombry::Testing::spinFor(std::chrono::milliseconds(500));
    const QImage picture = onScreen(nested->surface());
    keep(picture, "nested-split");
    keep(onScreen(tab->tabGroup()), "nested-split-window");
    const QRect box = inkBox(picture);
    EXPECT_GT(box.width(), picture.width() * 8 / 10)
        << "ink " << box.width() << " of " << picture.width();
    EXPECT_GT(box.height(), picture.height() * 8 / 10)
        << "ink " << box.height() << " of " << picture.height();
}

}  // namespace
