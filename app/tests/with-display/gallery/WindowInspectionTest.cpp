// The gallery's readings of a window's pixels back from the X server: from the root window over
// its place and from its own window, for a window, a dialog over it, a translucent popup and an
// in-window view.
#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "app/tests/support/QtApp.h"
#include "app/tests/with-display/support/WindowInspection.h"

using namespace Ombry::Testing;

namespace {

// A widget that fills itself with one colour, leaving a clear margin of `inset` pixels.
class Filled final : public QWidget {
  public:
    Filled(QColor colour, QWidget* parent = nullptr, Qt::WindowFlags flags = {}, int inset = 0)
        : QWidget(parent, flags), colour_(colour), inset_(inset) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect().adjusted(inset_, inset_, -inset_, -inset_), colour_);
    }

  private:
    QColor colour_;
    int inset_;
};

QColor centreOf(const QImage& picture) {
    return picture.isNull() ? QColor() : picture.pixelColor(picture.rect().center());
}

// A point of the picture clear of the windows stacked over it.
QColor cornerOf(const QImage& picture) {
    return picture.isNull() ? QColor() : picture.pixelColor(30, 30);
}

}  // namespace

TEST(WindowInspectionTest, ReadsEachWindowFromTheScreenAndFromItsOwnWindow) {
    qtApp();
    const QColor green(20, 120, 40), red(200, 60, 60), blue(60, 60, 200), yellow(220, 200, 40);
    Filled window(green);
    window.setGeometry(100, 100, 600, 400);
    // A dialog of the window over its middle, and a translucent popup with a clear margin.
    Filled dialog(red, &window, Qt::Dialog);
    dialog.setGeometry(250, 200, 200, 150);
    Filled popup(blue, &window, Qt::ToolTip | Qt::FramelessWindowHint, 20);
    popup.setAttribute(Qt::WA_TranslucentBackground);
    popup.setGeometry(500, 150, 150, 150);
    Filled view(yellow, &window);
    view.setGeometry(400, 300, 120, 60);
    window.show();
    dialog.show();
    popup.show();
    for (QWidget* each : std::vector<QWidget*>{&window, &dialog, &popup})
        ASSERT_TRUE(QTest::qWaitForWindowExposed(each));
    spinFor(std::chrono::milliseconds(300));

    struct Case {
        std::string name;
        QWidget* widget;
        QColor colour;
    };
    for (const auto& [name, widget, colour] : std::vector<Case>{
             {"window", &window, green}, {"dialog", &dialog, red}, {"view", &view, yellow}}) {
        EXPECT_EQ(cornerOf(screenPixels(*widget)), colour) << name << " on the screen";
        EXPECT_EQ(cornerOf(ownPixels(*widget)), colour) << name << " in its own window";
    }
    // The popup's own pixels: its colour, and grey where it is clear.
    const QImage own = ownPixels(popup);
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(centreOf(own), blue);
    EXPECT_EQ(own.pixelColor(5, 5), QColor(128, 128, 128));
    EXPECT_FALSE(isSingleColour(own) || isMostlyBlack(own));

    // A window that is not shown has no pixels to read.
    popup.hide();
    spinFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(ownPixels(popup).isNull());
}
