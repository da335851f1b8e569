/*
 * These tests act on a surface view and read three recorders afterwards: the links the opener
 * received, the questions and beeps of the prompts, and the bytes the host collected for the
 * program. Questions, beeps and opened links add up over a test, so later counts are totals, while
 * host.take() empties what it returns. A question is declined until a test sets prompts->answer,
 * and that answer then stays. The session tests at the end run a real program instead, so they
 * wait for its screen or its exit before going on.
 */
#include <QLabel>
#include <QtTest/QTest>

#include "TermView/tests/support/PointerTestSupport.h"

// Opening links, the guarded paste (from the clipboard, the primary selection and the shortcut),
// copy and its choice of text, with prompts and an opener that record.
namespace TermView::Testing {
namespace {

using TermView::TerminalSurfaceView;
using Question = TermView::ViewPrompts::Question;

using ClipboardTest = PointerSurfaceTest;

TEST_F(ClipboardTest, UnusualLinksAskFirstAndTextThatIsNoURLOnlyBeeps) {
    view->openLink("HTTPS://example.com/");
    // The scheme is matched without regard to case and reaches the opener in lower case, so HTTPS
    // counts as an ordinary web link and opens unasked.
    EXPECT_EQ(opener->opened, std::vector<QString>{"https://example.com/"});
    EXPECT_TRUE(prompts->questions.empty());

    view->openLink("ssh://host.example");
    ASSERT_EQ(prompts->questions.size(), 1u);
    EXPECT_EQ(prompts->questions[0],
              (Question{"Open this ssh: link?", "ssh://host.example", "Open", "Cancel"}));
    EXPECT_EQ(opener->opened.size(), 1u);  // declined
    prompts->answer = true;
    view->openLink("ssh://host.example");
    EXPECT_EQ(opener->opened.back(), "ssh://host.example");

    prompts->answer = true;
    // The answer is still yes here, so a question about either of the next two strings would open
    // it. The unchanged count shows that both are turned down before anyone is asked, even the one
    // with an https scheme, because of its control characters.
    const auto asked = prompts->questions.size();
    view->openLink("https://example.com/\x1b]52;c;payload\x07");
    view->openLink("not a link");
    EXPECT_EQ(prompts->beeps, 2);
    EXPECT_EQ(prompts->questions.size(), asked);
    EXPECT_EQ(opener->opened.size(), 2u);
}

TEST_F(ClipboardTest, PasteSendsSafeTextAndAsksBeforeTextThatCanRunCommands) {
    view->paste("echo safe");
    EXPECT_EQ(host.take(), "echo safe");
    EXPECT_TRUE(prompts->questions.empty());

    // The trailing newline is what raises the question: it would run the line at once. Declining
    // is silent, with no bytes and no beep.
    view->paste("rm -rf build\n");
    ASSERT_EQ(prompts->questions.size(), 1u);
    EXPECT_EQ(prompts->questions[0].message, "Paste text that can run commands?");
    EXPECT_EQ(prompts->questions[0].acceptButton, "Paste");
    EXPECT_EQ(host.take(), "");
    EXPECT_EQ(prompts->beeps, 0);

    prompts->answer = true;
    view->paste("rm -rf build\n");
    // Outside bracketed paste a newline goes out as a carriage return, the byte the Enter key
    // sends.
    EXPECT_EQ(host.take(), "rm -rf build\r");

    // With bracketed paste the program gets the text marked as a paste, without a question.
    feed("\x1b[?2004h");
    // Between the paste markers the newline stays a newline. The total stays at two questions,
    // both from the earlier pastes.
    view->paste("two\nlines");
    EXPECT_EQ(host.take(), "\x1b[200~two\nlines\x1b[201~");
    EXPECT_EQ(prompts->questions.size(), 2u);

    // A refusing gate beeps and sends nothing; so does a gate that refuses after the question.
    feed("\x1b[?2004l");
    int asks = 0;
    // The gate passes its first call and refuses from the second on. The paste of "again" passes
    // it, is accepted at the question and is then stopped by the second call, without a beep. The
    // paste of "x" meets a refusal on the third call and gives the one beep.
    view->userInputGate = [&] { return ++asks < 2; };
    view->paste("again\n");
    EXPECT_EQ(host.take(), "");
    EXPECT_EQ(prompts->beeps, 0);
    view->paste("x");
    EXPECT_EQ(host.take(), "");
    EXPECT_EQ(prompts->beeps, 1);
}

TEST_F(ClipboardTest, ShortcutsAndTheMiddleButtonPasteThroughTheSameGuard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("from clipboard");
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(host.take(), "from clipboard");

    // An empty clipboard sends nothing and does not count as a failed paste, so there is no beep.
    clipboard->setText("");
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(host.take(), "");
    EXPECT_EQ(prompts->beeps, 0);

    // The skip leaves the test here, after the shortcut checks have run. It has to come before the
    // first use of the primary selection.
    if (!clipboard->supportsSelection()) GTEST_SKIP() << "no primary selection on this platform";
    clipboard->setText("primary\n", QClipboard::Selection);
    click(cell(3, 3), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(host.take(), "");
    // One question in total: the newline in the primary selection raised it, and the shortcut
    // pastes above raised none.
    EXPECT_EQ(prompts->questions.size(), 1u);
    clipboard->setText("primary", QClipboard::Selection);
    click(cell(3, 3), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(host.take(), "primary");
}

TEST_F(ClipboardTest, CopyTakesTheReadingRangeBeforeTheSelectionAndBeepsWithNothingToCopy) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A marker text, to show that a copy with nothing to take leaves the clipboard as it was.
    clipboard->setText("untouched");
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(prompts->beeps, 1);
    EXPECT_EQ(clipboard->text(), "untouched");

    feed("alpha beta\r\n");
    view->selectAll();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(), "alpha beta");

    TermRender::TerminalTextSnapshot text;
    text.text = u"alpha beta";
    text.lines = {{0, 10}};
    view->applyAccessibilityText(text);
    // The range is an offset and a length: 6 skips "alpha " and 4 takes "beta". The selection of
    // the whole line is still there, so this shows which of the two wins.
    view->setAccessibilitySelectedTextRange({6, 4});
    view->copySelection();
    EXPECT_EQ(clipboard->text(), "beta");
    // An empty reading range copies the selection.
    view->setAccessibilitySelectedTextRange({6, 0});
    view->copySelection();
    EXPECT_EQ(clipboard->text(), "alpha beta");
}

TEST_F(ClipboardTest, PromptNavigationMovesBetweenPromptsAndClearingEmptiesTheScreen) {
    std::string output;
    // The sixty lines push neighbouring prompts far enough apart that they are not on the screen
    // together, which the checks for an absent prompt rely on.
    for (int line = 0; line < 60; ++line) output += "output\r\n";
    // OSC 133;A marks the start of a prompt. The navigation goes by these marks.
    feed("\x1b]133;A\x07$ one\r\n" + output + "\x1b]133;A\x07$ two\r\n" + output +
         "\x1b]133;A\x07$ three");
    // A row has to equal the prompt exactly, so a row that merely contains it does not count.
    const auto showsPrompt = [&](const std::string& prompt) {
        const auto rows = shown();
        return std::find(rows.begin(), rows.end(), prompt) != rows.end();
    };
    ASSERT_TRUE(showsPrompt("$ three"));
    view->scrollToPreviousPrompt();
    EXPECT_TRUE(showsPrompt("$ two"));
    EXPECT_FALSE(showsPrompt("$ three"));
    view->scrollToPreviousPrompt();
    EXPECT_TRUE(showsPrompt("$ one"));
    view->scrollToNextPrompt();
    EXPECT_TRUE(showsPrompt("$ two"));
    EXPECT_FALSE(showsPrompt("$ one"));

    // Clearing also sends the program a form feed. On the alternate screen, entered below, the
    // call returns false and sends nothing.
    EXPECT_TRUE(view->clearScreen());
    EXPECT_EQ(host.take(), "\x0c");
    EXPECT_FALSE(showsPrompt("$ three"));
    feed("\x1b[?1049h");
    EXPECT_FALSE(view->clearScreen());
    EXPECT_EQ(host.take(), "");
}

// Real programs on a pseudo-terminal: a relaunch while the paste question is open drops the
// paste, and a paste larger than the input queue is refused with a notice instead of hanging.
using ClipboardSessionTest = ProgramSurfaceTest;

TEST_F(ClipboardSessionTest, ARelaunchWhileThePasteQuestionIsOpenDropsThePaste) {
    // The first run ends at once; the relaunched one echoes what it reads.
    open(
        "if [ -e second ]; then stty raw -echo; printf 'second\\r\\n'; exec cat; "
        "else touch second; printf 'first\\r\\n'; fi");
    ASSERT_TRUE(eventuallyInQt([&] { return exited.load(); }));
    // With a yes to the question, only the relaunch can keep the text from being sent.
    prompts->answer = true;
    prompts->duringQuestion = [&] {
        exited = false;
        ASSERT_TRUE(session->relaunch(nullptr));
    };
    view->paste("dropped\n");
    EXPECT_EQ(prompts->questions.size(), 1u);
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(*session->engine(), "second"); }));
    // The terminal keeps the order of its input, so once "kept" is on the screen an earlier
    // "dropped" would have been echoed too. Without this second paste the last check could pass
    // merely by looking too soon.
    view->paste("kept");
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(*session->engine(), "kept"); }));
    EXPECT_FALSE(screenShows(*session->engine(), "dropped")) << screenText(*session->engine());
}

TEST_F(ClipboardSessionTest, APasteBeyondTheInputQueueIsRefusedWithANotice) {
    open("printf 'ready\\r\\n'; exec sleep 60");
    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(*session->engine(), "ready"); }));
    // 20 MiB without a newline, so no question comes first. The program sleeps and never reads, so
    // the input cannot drain.
    const std::string huge(20 * 1024 * 1024, 'a');
    view->paste(huge);
    ASSERT_TRUE(eventuallyInQt([&] { return view->noticeLabel()->isVisible(); }));
    EXPECT_TRUE(view->noticeLabel()->text().contains("Try a smaller paste"));
}

}  // namespace
}  // namespace TermView::Testing
