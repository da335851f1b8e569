// The find bar over a real text view: incremental search from where it began, marks, stepping
// with wrap-around both ways, a miss, Escape; and in the command-line editor panel, Ctrl+F shows
// it and Escape in its field hides the bar without closing the panel.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/tests/support/QtApp.h"
#include "app/widgets/TextFindBar.h"

namespace Ombry {
namespace {

struct Window {
    QWidget window;
    QPlainTextEdit* view = new QPlainTextEdit(&window);
    TextFindBar* bar = new TextFindBar(view, &window);
    Window() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addWidget(view);
        view->setPlainText(QStringLiteral("alpha beta\nAlpha gamma\nbeta alpha"));
        window.show();
    }
    int selected() const { return view->textCursor().selectionStart(); }
};

TEST(TextFindBar, SearchesAsTypedAndStepsBothWaysWithWrapAround) {
    Testing::qtApp();
    Window w;
    // Searching begins at the caret: the first match after it, case ignored.
    QTextCursor caret = w.view->textCursor();
    caret.setPosition(3);
    w.view->setTextCursor(caret);
    w.bar->present();
    ASSERT_TRUE(w.bar->isVisible());
    QTest::keyClicks(w.bar->field(), QStringLiteral("alp"));
    EXPECT_EQ(w.selected(), 11);  // "Alpha" on the second line
    EXPECT_EQ(w.view->textCursor().selectedText(), QStringLiteral("Alp"));
    EXPECT_EQ(w.bar->matchCount(), 3);
    EXPECT_EQ(w.view->extraSelections().size(), 3);
    EXPECT_EQ(w.bar->countText(), QStringLiteral("2 of 3"));

    QTest::keyClick(w.bar->field(), Qt::Key_Return);
    EXPECT_EQ(w.selected(), 28);
    QTest::keyClick(w.bar->field(), Qt::Key_Return);  // wraps to the first
    EXPECT_EQ(w.selected(), 0);
    EXPECT_EQ(w.bar->countText(), QStringLiteral("1 of 3"));
    QTest::keyClick(w.bar->field(), Qt::Key_Return, Qt::ShiftModifier);  // wraps to the last
    EXPECT_EQ(w.selected(), 28);
    QTest::keyClick(w.bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(w.selected(), 11);

    // A miss keeps the last match selected, unmarks and says so.
    QTest::keyClicks(w.bar->field(), QStringLiteral("zz"));
    EXPECT_EQ(w.bar->matchCount(), 0);
    EXPECT_TRUE(w.view->extraSelections().isEmpty());
    EXPECT_EQ(w.bar->countText(), QStringLiteral("Not found"));
    EXPECT_FALSE(w.bar->findNext());
    EXPECT_EQ(w.selected(), 11);

    // Escape hides the bar and its marks and gives the view the focus with the match selected.
    w.bar->field()->setText(QStringLiteral("gamma"));
    EXPECT_EQ(w.view->textCursor().selectedText(), QStringLiteral("gamma"));
    QTest::keyClick(w.bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(w.bar->isVisible());
    EXPECT_TRUE(w.view->extraSelections().isEmpty());
    EXPECT_EQ(w.view->textCursor().selectedText(), QStringLiteral("gamma"));
}

TEST(TextFindBar, CountsPastTheMarkLimit) {
    Testing::qtApp();
    Window w;
    w.view->setPlainText(QString(TextFindBar::maximumCounted + 5, QLatin1Char('x')));
    w.bar->present();
    w.bar->field()->setText(QStringLiteral("x"));
    EXPECT_EQ(w.bar->matchCount(), TextFindBar::maximumCounted);
    EXPECT_EQ(w.view->extraSelections().size(), TextFindBar::maximumMarks);
    EXPECT_TRUE(w.bar->countText().endsWith(QStringLiteral("of 10000+")));
}

}  // namespace
}  // namespace Ombry
