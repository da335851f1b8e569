/*
 * Each test sends input-method events straight to the view and checks the composition it holds,
 * the overlay that shows it and the bytes the host received. Preedit text stays in the view, and
 * only a commit sends text to the program. Events are delivered before the helpers return, so the
 * results can be read at once.
 */
#include <QInputMethodEvent>
#include <QLabel>
#include <QMainWindow>

#include "TermView/input/CompositionOverlay.h"
#include "TermView/tests/support/ViewTestSupport.h"

// Input-method events on the view: preedit, commits, rejections and concealment, through a
// stream session (which always conceals composition) and a drawing the test controls.
namespace TermView::Testing {
namespace {

using TermView::noTextRange;
using TermView::TerminalSurfaceView;
using TermView::TextRange;

class InputMethodTest : public HostedSurfaceTest {
  protected:
    // The base fixture makes the view, so it goes first. The view must be shown because a Qt
    // widget reports itself visible only when its parents are. Taking from the host drops anything
    // sent during the setup.
    void SetUp() override {
        HostedSurfaceTest::SetUp();
        show();
        host.take();
    }
    void preedit(const QString& text) {
        QInputMethodEvent event(text, {});
        QCoreApplication::sendEvent(view, &event);
    }
    void commit(const QString& text) {
        // The event's preedit is empty, so a commit also ends the composition in progress.
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(view, &event);
    }
};

TEST_F(InputMethodTest, APreeditIsShownConcealedAndACommitIsSentAsTypedText) {
    EXPECT_EQ(view->compositionMarkedRange(), noTextRange);
    EXPECT_EQ(view->compositionSelectedRange(), (TextRange{0, 0}));
    // The four bytes after "ab" are one character outside the basic plane, which takes two UTF-16
    // units. The text is therefore 2 + 2 = 4 units long, giving four bullets and a marked range of
    // length 4.
    preedit(QString::fromUtf8("ab\xF0\x9F\x98\x80"));
    ASSERT_NE(view->compositionOverlay(), nullptr);
    EXPECT_TRUE(view->compositionOverlay()->isVisible());
    EXPECT_TRUE(view->compositionOverlay()->isConcealed());
    EXPECT_EQ(view->compositionOverlay()->shownText(), QString(4, QChar(0x2022)));
    EXPECT_EQ(view->compositionOverlay()->accessibleName(), "Hidden input composition");
    EXPECT_EQ(view->compositionMarkedRange(), (TextRange{0, 4}));
    EXPECT_EQ(host.take(), "");

    commit(QString::fromUtf8("日本"));
    EXPECT_FALSE(view->hasComposition());
    EXPECT_FALSE(view->compositionOverlay()->isVisible());
    EXPECT_EQ(host.take(), "日本");

    // A commit is user input like a key, so a refusing gate drops it.
    view->userInputGate = [] { return false; };
    commit("dropped");
    EXPECT_EQ(host.take(), "");
}

TEST_F(InputMethodTest, AnOversizedPreeditIsRejectedAndTheOldOneStays) {
    // The limit is inclusive: a text of exactly this length is taken and one unit more is refused.
    // "small" comes between them so that the text left after the refusal can be told from the long
    // one.
    preedit(QString(TermView::InputComposition::markedLimit, 'k'));
    EXPECT_TRUE(view->hasComposition());
    preedit("small");
    EXPECT_EQ(view->composition().text, "small");
    preedit(QString(TermView::InputComposition::markedLimit + 1, 'k'));
    EXPECT_EQ(view->composition().text, "small");
    EXPECT_TRUE(view->noticeLabel()->isVisible());
    EXPECT_TRUE(view->noticeLabel()->text().contains("Input composition could not be applied"));
    EXPECT_TRUE(view->compositionOverlay()->isVisible());

    preedit("");  // an empty preedit ends the composition
    EXPECT_FALSE(view->hasComposition());
    EXPECT_FALSE(view->compositionOverlay()->isVisible());
}

TEST_F(InputMethodTest, TheOverlayFollowsTheCursorAndStaysInsideTheView) {
    preedit("composition");
    record->automatic = false;
    view->renderedCursorDidChange(TermRender::TerminalCursorPosition{3, 2});
    // The cell has fractional coordinates and widget geometry whole pixels, hence the rounding
    // before they are compared.
    const QRectF cell = view->cursorCellRect();
    EXPECT_EQ(view->compositionOverlay()->geometry().topLeft(), cell.topLeft().toPoint());
    // A cursor beyond the last column is held to it; the overlay's right edge stays inside.
    view->renderedCursorDidChange(TermRender::TerminalCursorPosition{5000, 0});
    const QRectF last = view->cursorCellRect();
    EXPECT_LT(last.right(), view->width());
    EXPECT_LE(view->compositionOverlay()->geometry().right(), view->width());
    // Discarding from code hides the overlay just as an empty preedit does.
    view->discardComposition();
    EXPECT_FALSE(view->hasComposition());
    EXPECT_FALSE(view->compositionOverlay()->isVisible());
}

}  // namespace
}  // namespace TermView::Testing
