/*
 * Checks the encrypted recovery copy a window can keep of unsaved text: when it is written,
 * replaced, removed or deliberately retained. Tests open a small file, type into it and flip the
 * recovery toggle, then let time pass until the status text reports that the store has caught up.
 * Those status strings are the points of synchronisation, so the drafts are read back after them.
 * Closing and quitting get their own tests, because there the draft has to be dealt with before a
 * waiting command is answered or the application may go.
 */
#include <sys/stat.h>

#include <QTextCursor>

#include "app/editor/EditorDialogs.h"
#include "app/tests/editor/EditorRecoveryFixture.h"
#include "app/tests/support/ScreenPictures.h"

using namespace Ombry;
using namespace std::chrono_literals;
using Ombry::Testing::EditorRecoveryFixture;
using Result = EditResponse::Result;
namespace fs = std::filesystem;

namespace {

// Moves the cursor to the end first, because a freshly opened window has it at the start. Repeated
// calls therefore append: "original\n" followed by "private words one" and " two" reads in that
// order.
void type(TextEditorWindow* window, const QString& text) {
    QTextCursor cursor = window->textView()->textCursor();
    cursor.movePosition(QTextCursor::End);
    window->textView()->setTextCursor(cursor);
    window->textView()->insertPlainText(text);
}

using TextEditorRecoveryTest = EditorRecoveryFixture;

TEST_F(TextEditorRecoveryTest, optingInKeepsOneSealedDraftThatFollowsEditsUntilSaved) {
    const auto file = writeFile("notes.txt", "original\n");
    TextEditorWindow* window = openWindow(file);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->recoveryStatus(), "recovery off");
    type(window, "private words one");
    window->recoveryToggle()->click();
    EXPECT_TRUE(window->recoveryEnabled());
    EXPECT_EQ(window->recoveryStatus(), "recovery pending");
    ASSERT_TRUE(advanceUntil([&] {
        return window->recoveryStatus() == "encrypted recovery saved";
    })) << window->recoveryStatus().toStdString()
        << " " << window->statusToolTip().toStdString();
    // The first draft counts as one change to the store. The three quick edits below must add
    // exactly one more, which gives the 2 expected later.
    ASSERT_EQ(mutations, 1);

    // Three edits 0.1 s apart: one write, of the last text.
    for (const char* word : {" two", " three", " four"}) {
        type(window, QString::fromUtf8(word));
        advance(100ms);
    }
    ASSERT_TRUE(
        advanceUntil([&] { return window->recoveryStatus() == "encrypted recovery saved"; }));
    EXPECT_EQ(mutations, 2);
    const auto stored = storedDrafts();
    // Still one draft after two writes: the second replaced the first under the window's recovery
    // ID.
    ASSERT_EQ(stored.drafts.size(), 1u);
    EXPECT_EQ(stored.drafts[0].id, window->recoveryID());
    EXPECT_EQ(stored.drafts[0].text, "original\nprivate words one two three four");
    EXPECT_EQ(stored.drafts[0].path, file.string());
    // Searches the raw draft files for readable runs of five or more characters. Both "private"
    // from the text and "notes" from the path are long enough to show up if either were stored in
    // the clear.
    const auto found =
        OmbryLibrary::Testing::commandOutput("strings -n 5 '" + drafts.string() + "'/*");
    EXPECT_EQ(found.find("private"), std::string::npos);
    EXPECT_EQ(found.find("notes"), std::string::npos);
    EXPECT_NE(window->statusText().indexOf("encrypted recovery saved"), -1);
    window->resize(1100, 200);
    Testing::keepPicture(window->grab().toImage(), "editor-recovery-status");

    ASSERT_TRUE(window->save());
    ASSERT_TRUE(
        advanceUntil([&] { return window->recoveryStatus() == "no unsaved recovery copy"; }));
    EXPECT_TRUE(storedDrafts().drafts.empty());
}

TEST_F(TextEditorRecoveryTest, optingInOnAnUnchangedDocumentQueuesARemovalAndCancelChangesNothing) {
    const auto file = writeFile("same.txt", "same\n");
    TextEditorWindow* window = openWindow(file);
    // The scripted answer to the opt-in question is now a refusal. The click has already checked
    // the toggle, so the window has to uncheck it again.
    dialogs->enable = false;
    window->recoveryToggle()->click();
    EXPECT_FALSE(window->recoveryToggle()->isChecked());
    EXPECT_FALSE(window->recoveryEnabled());
    // Lets a full second pass so that a store change merely delayed, not dropped, would be
    // counted.
    advance(1000ms);
    EXPECT_EQ(mutations, 0);

    dialogs->enable = true;
    window->recoveryToggle()->click();
    // With no unsaved text there is nothing to write, so opting in asks the store to remove a
    // draft instead of saving one.
    EXPECT_EQ(window->recoveryStatus(), "recovery cleanup pending");
    ASSERT_TRUE(
        advanceUntil([&] { return window->recoveryStatus() == "no unsaved recovery copy"; }));
    // Changing only the save encoding counts as unsaved.
    window->encodingMenu()->setCurrentText(QStringLiteral("utf16LE"));
    EXPECT_EQ(window->recoveryStatus(), "recovery pending");
    ASSERT_TRUE(
        advanceUntil([&] { return window->recoveryStatus() == "encrypted recovery saved"; }));
    EXPECT_EQ(storedDrafts().drafts.at(0).encoding,
              OmbryLibrary::EditorDocument::Encoding::utf16LE);
}

TEST_F(TextEditorRecoveryTest, switchingOffDropsThePendingSaveAndRemovesTheDraft) {
    const auto file = writeFile("off.txt", "x\n");
    TextEditorWindow* window = openWindow(file);
    type(window, "kept for a while");
    window->recoveryToggle()->click();
    ASSERT_TRUE(
        advanceUntil([&] { return window->recoveryStatus() == "encrypted recovery saved"; }));
    type(window, " and more");  // pending when switched off
    window->recoveryToggle()->click();
    // The toggle stays disabled while the removal runs, so recovery cannot be switched on again
    // halfway through. It comes back once the status reads "recovery off".
    EXPECT_FALSE(window->recoveryToggle()->isEnabled());
    ASSERT_TRUE(advanceUntil([&] { return window->recoveryStatus() == "recovery off"; }));
    EXPECT_TRUE(window->recoveryToggle()->isEnabled());
    EXPECT_FALSE(window->recoveryEnabled());
    // Gives the save that was pending for " and more" time to appear. If switching off had not
    // dropped it, it could bring the draft back after the removal.
    advance(1000ms);
    EXPECT_TRUE(storedDrafts().drafts.empty());
}

TEST_F(TextEditorRecoveryTest, closingRemovesTheDraftBeforeAnsweringTheWaiters) {
    const auto file = writeFile("close.txt", "x\n");
    TextEditorWindow* window = openWindow(file);
    std::vector<Result> answers;
    // The callback refers to the local vector, so the window must answer before the test returns.
    window->addWaiter(
        [&](Result result, std::optional<std::string>) { answers.push_back(result); });
    window->recoveryToggle()->click();
    ASSERT_TRUE(
        advanceUntil([&] { return window->recoveryStatus() == "no unsaved recovery copy"; }));
    type(window, "draft text");
    ASSERT_TRUE(
        advanceUntil([&] { return window->recoveryStatus() == "encrypted recovery saved"; }));
    ASSERT_EQ(storedDrafts().drafts.size(), 1u);
    window->finish(Result::discarded);
    EXPECT_TRUE(answers.empty());  // the removal comes first
    ASSERT_TRUE(Testing::spinUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<Result>{Result::discarded});
    EXPECT_TRUE(storedDrafts().drafts.empty());
    // Discarding leaves the file itself as it was: the typed text lived in the window and the
    // draft.
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(file), "x\n");
}

TEST_F(TextEditorRecoveryTest, aFailedCleanUpKeepsTheWindowOrClosesRetainingTheDraft) {
    const auto file = writeFile("retain.txt", "x\n");
    TextEditorWindow* window = openWindow(file);
    type(window, "retained text");
    window->recoveryToggle()->click();
    ASSERT_TRUE(
        advanceUntil([&] { return window->recoveryStatus() == "encrypted recovery saved"; }));
    // A draft file that is not private stops its removal.
    const auto draftFile = drafts / OmbryLibrary::EditorDraftStore::fileName(window->recoveryID());
    ::chmod(draftFile.c_str(), 0644);
    window->show();
    // Answers the clean-up question with keeping the window open. The window must then carry on
    // with recovery still enabled, and the waiting close is given up.
    dialogs->retainOnClose = false;
    window->finish(Result::discarded);
    ASSERT_TRUE(Testing::spinUntil([&] { return dialogs->cleanupQuestions == 1; }));
    EXPECT_EQ(window->recoveryStatus(), "recovery cleanup failed — draft retained");
    EXPECT_TRUE(editors->find(window->path()));  // "Keep Editor Open"
    EXPECT_TRUE(window->recoveryEnabled());

    dialogs->retainOnClose = true;
    window->finish(Result::discarded);
    // Looks the window up by the file's path and not through window->path(), since the window may
    // already be deleted when the condition runs.
    ASSERT_TRUE(Testing::spinUntil(
        [&] { return !editors->find(QString::fromStdString(file.string())); }));
    ::chmod(draftFile.c_str(), 0600);
    // The draft is readable again because its mode was put back to 0600 first. Its text is the
    // file's "x\n" plus what was typed.
    EXPECT_EQ(storedDrafts().drafts.at(0).text, "x\nretained text");
}

// A recovery copy that cannot be written is told in the window's status even where the window is
// too narrow for its notes, the failure's sentence as the tool tip.
TEST_F(TextEditorRecoveryTest, aCopyThatCannotBeWrittenIsToldInANarrowWindow) {
    const auto file = writeFile("narrow.txt", "x\n");
    TextEditorWindow* window = openWindow(file);
    window->resize(520, 200);
    window->show();
    type(window, "unsaved words");
    // A drafts folder other users can read is refused by the store.
    fs::create_directories(drafts);
    ::chmod(drafts.c_str(), 0755);
    window->recoveryToggle()->click();
    // The outcome is stored, not asserted at once, because a failed ASSERT returns from the test
    // and would skip restoring the folder's mode.
    const bool told = advanceUntil(
        [&] { return window->recoveryStatus() == "recovery unavailable \u2014 save your file"; });
    ::chmod(drafts.c_str(), 0700);
    ASSERT_TRUE(told) << window->recoveryStatus().toStdString();
    EXPECT_NE(window->shownStatusText().indexOf("recovery unavailable"), -1)
        << window->shownStatusText().toStdString();
    // The tool tip is the failure's sentence, not the status line again.
    EXPECT_FALSE(window->statusToolTip().isEmpty());
    // "Ln " starts the cursor position in the normal status line, so its absence shows that the
    // tool tip is a different text.
    EXPECT_EQ(window->statusToolTip().indexOf("Ln "), -1) << window->statusToolTip().toStdString();
    Testing::keepPicture(window->grab().toImage(), "editor-recovery-unavailable-narrow");
}

TEST_F(TextEditorRecoveryTest, quittingRemovesEveryDraftOrRetainsThemByChoice) {
    TextEditorWindow* first = openWindow(writeFile("one.txt", "1\n"));
    TextEditorWindow* second = openWindow(writeFile("two.txt", "2\n"));
    for (TextEditorWindow* window : {first, second}) {
        type(window, "unsaved");
        window->recoveryToggle()->click();
    }
    ASSERT_TRUE(advanceUntil([&] {
        return first->recoveryStatus() == "encrypted recovery saved" &&
               second->recoveryStatus() == "encrypted recovery saved";
    }));
    ASSERT_EQ(storedDrafts().drafts.size(), 2u);
    // The save questions come first: "Don't Save" for both.
    editorDialogs->saveAnswer = EditorDialogs::SaveAnswer::dontSave;
    // The store is checked right after this call with no further wait, so the removals must be
    // complete when it returns true.
    EXPECT_TRUE(editors->prepareForQuit());
    EXPECT_TRUE(storedDrafts().drafts.empty());
    EXPECT_FALSE(first->recoveryEnabled());
    EXPECT_FALSE(second->recoveryEnabled());
}

TEST_F(TextEditorRecoveryTest, aReadOnlyWindowCannotOptIn) {
    // Mixed line endings are kept exactly: the window opens read-only.
    const auto file = writeFile("mixed.txt", "one\ntwo\r\nthree\n");
    TextEditorWindow* window = openWindow(file);
    ASSERT_TRUE(window->isReadOnly());
    EXPECT_FALSE(window->recoveryToggle()->isEnabled());
    // A disabled button ignores clicks, so the slot is called directly: the read-only check has to
    // hold there as well.
    window->toggleRecovery(true);
    EXPECT_FALSE(window->recoveryEnabled());
}

}  // namespace
