/*
 * Feeds hand-made text snapshots to a surface view and reads them back through Qt's accessibility
 * interfaces and the view's own accessibility calls. The view gives the fake drawing a text
 * handler once something asks for text, and the fixture delivers snapshots through that handler,
 * so a test has to query the view before it delivers. Notifications are recorded on their way out,
 * which lets the tests count them. The last test swaps the fakes for the real view over a bash
 * session.
 */
#include <QAccessible>
#include <QtTest/QTest>

#include "TermSession/session/TerminalSession.h"
#include "TermView/tests/support/PointerTestSupport.h"
#include "TermView/view/TerminalView.h"

// What assistive technologies read of a view, through Qt's accessibility interfaces: the text of
// the rendered frames, reading ranges, geometry, coalesced notifications, screenshot mode.
namespace TermView::Testing {
namespace {

using TermRender::TerminalTextSnapshot;
using TermRender::TextRange;

// A view that records the notifications it hands to the platform, by type.
class RecordingView final : public TermView::TerminalSurfaceView {
  public:
    using TerminalSurfaceView::TerminalSurfaceView;
    std::vector<QAccessible::Event> notifications;

  protected:
    // Notes the type first and then still hands the event to the base class, so recording leaves
    // the normal path in place.
    void postAccessibilityNotification(QAccessibleEvent& event) override {
        notifications.push_back(event.type());
        TerminalSurfaceView::postAccessibilityNotification(event);
    }
};

// A snapshot of ASCII rows: one cell per character, the cursor at (column, row).
TerminalTextSnapshot snapshotOf(const std::vector<std::u16string>& rows, int cursorColumn,
                                int cursorRow) {
    TerminalTextSnapshot snapshot;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (row > 0) snapshot.text += u'\n';
        // Taken after the line break is added, so offsets count UTF-16 units of the joined text:
        // with rows "$ ls" and "a b", the second row starts at 5.
        const auto start = static_cast<std::int64_t>(snapshot.text.size());
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            snapshot.cells.push_back({static_cast<int>(row), static_cast<int>(column), 1,
                                      static_cast<int>(column),
                                      TextRange{start + static_cast<std::int64_t>(column), 1}});
        }
        snapshot.text += rows[row];
        snapshot.lines.push_back({start, static_cast<std::int64_t>(rows[row].size())});
        // A cursorRow outside the rows leaves the insertion point and caret at their defaults. The
        // column may be one past the row's text: rows "abc" and "de" with the cursor at column 2,
        // row 1 give offset 4 + 2 = 6, the end of the text, and the caret's range is empty.
        if (static_cast<int>(row) == cursorRow) {
            snapshot.insertionPoint = start + cursorColumn;
            snapshot.caret = TerminalTextSnapshot::Cell{cursorRow, cursorColumn, 1, cursorColumn,
                                                        TextRange{start + cursorColumn, 0}};
        }
    }
    return snapshot;
}

class AccessibilityTest : public PointerSurfaceTest {
  protected:
    // Called from the base SetUp, so the recording view is already in the window when the
    // fixture's own SetUp goes on.
    TermView::TerminalSurfaceView* makeView(
        std::shared_ptr<TermSession::StreamTerminalSession> stream,
        std::unique_ptr<FakeDrawing> drawing) override {
        recording = new RecordingView(std::move(stream), std::move(drawing));
        return recording;
    }
    void SetUp() override {
        PointerSurfaceTest::SetUp();
        view->setFocus();
        accessible = QAccessible::queryAccessibleInterface(view);
        ASSERT_NE(accessible, nullptr);
        text = accessible->textInterface();
        ASSERT_NE(text, nullptr);
    }
    std::vector<QAccessible::Event>& notifications() { return recording->notifications; }
    int countOf(QAccessible::Event type) {
        return static_cast<int>(std::count(notifications().begin(), notifications().end(), type));
    }
    // A frame's text arrives as the renderer would deliver it.
    void deliver(const TerminalTextSnapshot& snapshot) {
        // The handler is empty until the view has asked for text. A failure here leaves only this
        // helper, and the calling test runs on.
        ASSERT_TRUE(record->accessibilityText);
        record->accessibilityText(snapshot);
    }
    void waitPastCoalescing() {
        // The condition is never true, so the full 250 ms pass while Qt's events run and a delayed
        // notification can be posted.
        eventuallyInQt([] { return false; }, 250ms);
    }

    // The same object as view, kept under its own type to reach the record; the window owns it.
    RecordingView* recording = nullptr;
    QAccessibleInterface* accessible = nullptr;
    QAccessibleTextInterface* text = nullptr;
};

TEST_F(AccessibilityTest,
       TheFirstQuerySwitchesCollectionOnAndFramesFollowWithOneCoalescedNotification) {
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Terminal");
    EXPECT_TRUE(accessible->text(QAccessible::Help)
                    .startsWith("Live terminal viewport. Type to send input"));
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_EQ(accessible->editableTextInterface(), nullptr);
    // Role, name, help and state are answered without switching text collection on; only the value
    // query below does that.
    EXPECT_EQ(record->captures, 0);

    // Still empty, because no frame has delivered its text yet.
    EXPECT_EQ(accessible->text(QAccessible::Value), "");
    EXPECT_EQ(record->captures, 1);
    EXPECT_TRUE(view->forceFrame() || record->renders > 0);

    deliver(snapshotOf({u"$ ls", u"a b"}, 4, 0));
    deliver(snapshotOf({u"$ ls", u"a b c"}, 4, 0));
    // No events have run since the two deliveries, so a notification posted straight from the
    // handler would show up here.
    EXPECT_EQ(countOf(QAccessible::ValueChanged), 0);
    waitPastCoalescing();
    EXPECT_EQ(countOf(QAccessible::ValueChanged), 1);
    EXPECT_EQ(accessible->text(QAccessible::Value), "$ ls\na b c");
    // Four characters, the line break and five more: the second snapshot has replaced the first.
    EXPECT_EQ(text->characterCount(), 10);
    EXPECT_EQ(text->cursorPosition(), 4);
    EXPECT_EQ(view->accessibilityInsertionPointLineNumber(), 0);

    // The same text and cursor again: nothing is posted.
    deliver(snapshotOf({u"$ ls", u"a b c"}, 4, 0));
    waitPastCoalescing();
    EXPECT_EQ(countOf(QAccessible::ValueChanged), 1);
    // The queries made since the first one did not install the handler again.
    EXPECT_EQ(record->captures, 1);
}

TEST_F(AccessibilityTest, ReadingRangesAreCheckedAndDroppedWhenTheirTextChanges) {
    // Switches collection on directly; without it deliver would find no handler.
    view->requestAccessibilityText();
    deliver(snapshotOf({u"first line", u"second"}, 0, 1));
    EXPECT_EQ(text->text(6, 10), "line");
    // The first row has 10 characters and a line break, so the second starts at 11 and is 6 long;
    // index 12 is its second letter.
    EXPECT_EQ(view->accessibilityRangeForLine(1), (TextRange{11, 6}));
    EXPECT_EQ(view->accessibilityRangeForLine(5).location, TextRange::notFound);
    EXPECT_EQ(view->accessibilityLineForIndex(12), 1);

    // Leaves only what the selection calls post to be counted.
    notifications().clear();
    text->setSelection(0, 100, 120);  // beyond the text: ignored, nothing posted
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_TRUE(notifications().empty());

    // The end is exclusive: offsets 6 to 9 hold "line".
    text->setSelection(0, 6, 10);
    EXPECT_EQ(text->selectionCount(), 1);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(6, 10));
    EXPECT_EQ(view->accessibilitySelectedText(), u"line");
    EXPECT_EQ(countOf(QAccessible::TextSelectionChanged), 1);

    // Same text under the range: kept. Output that scrolls other text under it: dropped.
    deliver(snapshotOf({u"first line", u"second", u"third"}, 0, 2));
    EXPECT_TRUE(view->accessibilityReadingRange().has_value());
    // Offsets 6 to 9 now hold a line break and "thi" instead of "line", so the range no longer
    // stands for what was read.
    deliver(snapshotOf({u"second", u"third", u"fourth"}, 0, 2));
    EXPECT_FALSE(view->accessibilityReadingRange().has_value());
    // With no reading range, the selection falls back to an empty range at the insertion point,
    // here 7 + 6 = 13.
    EXPECT_EQ(view->accessibilitySelectedTextRange(),
              (TextRange{view->accessibilityText().insertionPoint, 0}));

    // A left press clears the reading range.
    text->setSelection(0, 0, 6);
    ASSERT_TRUE(view->accessibilityReadingRange().has_value());
    // Row 10 lies below the three delivered rows, so the press clears the range without hitting
    // any of its text.
    click(cell(30, 10));
    EXPECT_FALSE(view->accessibilityReadingRange().has_value());
}

TEST_F(AccessibilityTest, RectanglesAndHitTestsFollowTheCells) {
    view->requestAccessibilityText();
    deliver(snapshotOf({u"abc", u"de"}, 2, 1));
    const auto& geo = view->geo();
    const double scale = view->devicePixelRatioF();
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    // Padding and cell sizes are in device pixels; dividing by the scale gives Qt's logical
    // pixels, cut to whole numbers and moved to global coordinates. At scale 1 a cell is 8 by 16.
    const auto cellAt = [&](int column, int row, int widthInColumns = 1) {
        return QRect(
            origin +
                QPoint(static_cast<int>((geo.paddingX + column * geo.metrics.cellWidth) / scale),
                       static_cast<int>((geo.paddingY + row * geo.metrics.cellHeight) / scale)),
            QSize(static_cast<int>(geo.metrics.cellWidth * widthInColumns / scale),
                  static_cast<int>(geo.metrics.cellHeight / scale)));
    };
    EXPECT_EQ(text->characterRect(1), cellAt(1, 0));
    EXPECT_EQ(view->accessibilityFrameForRange({0, 3}), cellAt(0, 0, 3));
    // An empty range at the cursor is the cursor's cell; beyond a row's cells, its first cell.
    EXPECT_EQ(view->accessibilityFrameForRange({6, 0}), cellAt(2, 1));
    // Offset 3 is the line break after "abc", which has no cell and is not the cursor, so the
    // row's first cell stands in.
    EXPECT_EQ(view->accessibilityFrameForRange({3, 0}), cellAt(0, 0));
    // Beyond the six characters of text there is no rectangle at all.
    EXPECT_EQ(view->accessibilityFrameForRange({50, 0}), QRect());

    // In "abc", line break, "de", the cell at column 1 of row 1 is offset 5.
    EXPECT_EQ(text->offsetAtPoint(cellAt(1, 1).center()), 5);
    // Two pixels from the left edge, and below from the top edge, must miss the cells even though
    // the other coordinate lies on one.
    EXPECT_EQ(text->offsetAtPoint(origin + QPoint(2, cellAt(0, 0).center().y() - origin.y())), -1);
    EXPECT_EQ(text->offsetAtPoint(origin + QPoint(cellAt(0, 0).center().x() - origin.x(), 2)), -1);
}

TEST_F(AccessibilityTest, ScreenshotModeShowsNoText) {
    view->requestAccessibilityText();
    deliver(snapshotOf({u"secret output"}, 0, 0));
    EXPECT_EQ(text->characterCount(), 13);
    engine().screenshot().setScreenshotMode(true);
    // No frame came in between, so text collected earlier must be hidden when it is queried, and
    // the next delivery must not bring it back.
    EXPECT_EQ(text->characterCount(), 0);
    EXPECT_EQ(accessible->text(QAccessible::Value), "");
    deliver(snapshotOf({u"secret output"}, 0, 0));
    EXPECT_EQ(accessible->text(QAccessible::Value), "");
}

// The real renderer's frames reach accessibility: a bash session's output becomes the value.
TEST(AccessibilityRenderTest, TheRenderedViewportIsTheAccessibleValue) {
    // There is no fixture here, so the application has to be made before the first widget.
    application();
    ScratchFolder folder;
    auto session =
        std::make_shared<TermSession::TerminalSession>(80, 24, plainBash(folder.path()), false);
    session->start(nullptr, nullptr);
    auto window = std::make_unique<QMainWindow>();
    auto* view = new TermView::TerminalView(session);
    window->setCentralWidget(view);
    window->resize(800, 500);
    window->show();
    // Waits for the prompt, so the command is sent to a shell that is ready to read it.
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(*session->engine(), "ombry$"); }));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(accessible, nullptr);
    accessible->text(QAccessible::Value);  // switches collection on
    // The echoed command line shows the sum unsolved, so "accessible-42" can only come from the
    // shell's output.
    session->sendText("echo accessible-$((6*7))\r");
    ASSERT_TRUE(eventuallyInQt([&] {
        return accessible->text(QAccessible::Value).contains("accessible-42");
    })) << accessible->text(QAccessible::Value).toStdString();
    // The cursor should be on the new prompt's line; its location and end are the start and end
    // offsets that text() takes.
    const int line = view->accessibilityInsertionPointLineNumber();
    EXPECT_TRUE(accessible->textInterface()
                    ->text(static_cast<int>(view->accessibilityRangeForLine(line).location),
                           static_cast<int>(view->accessibilityRangeForLine(line).end()))
                    .startsWith("ombry$"));
    // Destroys the view along with its window before the session is terminated.
    window.reset();
    session->terminate();
}

}  // namespace
}  // namespace TermView::Testing
