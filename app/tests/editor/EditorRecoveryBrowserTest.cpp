/*
 * Runs the recovery browser against real files and a real drafts folder, with the fixture's
 * scripted dialogs answering for the user. A test typically writes a file, stores a draft of it
 * with keepDraft, sets browserAnswer and calls browse, which waits for the run to end. Results are
 * read from what the dialogs recorded, from the editors registry and from the bytes on disk. A
 * draft is tied to the file as keepDraft found it, so the order of writing and drafting decides
 * whether the original counts as changed. Scripted answers stay in force until a test replaces
 * them.
 */
#include <QComboBox>

#include "OmbryLibrary/editor/EditorDraftStore.h"
#include "app/tests/editor/EditorRecoveryFixture.h"
#include "app/tests/support/ScreenPictures.h"

using namespace Ombry;
using Ombry::Testing::EditorRecoveryFixture;
using Choice = EditorRecoveryDialogs::BrowserChoice;
using OmbryLibrary::EditorDocument;
using OmbryLibrary::EditorDraft;
namespace fs = std::filesystem;

namespace {

class EditorRecoveryBrowserTest : public EditorRecoveryFixture {
  protected:
    // A draft of the file as it is now, saved through the fixture's service.
    EditorDraft keepDraft(const fs::path& file, const std::string& text) {
        // The file must already hold its original text here, because the draft is based on the
        // document opened at this moment.
        const auto document = EditorDocument::open(file);
        auto draft = EditorDraft::make(VarekAICore::UUID::random(), document, text, std::nullopt,
                                       OmbryLibrary::editorDraftNow());
        bool done = false;
        // The store work carries its own copy of the draft. The completion sets a local flag, so
        // the function waits for it before returning.
        recovery->mutate(
            draft.id, [draft](OmbryLibrary::EditorDraftStore& store) { store.save(draft); },
            [&](EditorRecoveryService::Outcome outcome) {
                // An outcome that tests true carries a failure.
                EXPECT_FALSE(outcome);
                done = true;
            });
        EXPECT_TRUE(Testing::spinUntil([&] { return done; }));
        return draft;
    }
};

TEST_F(EditorRecoveryBrowserTest, nothingToRecoverSaysSoAndASecondRunWaitsForTheFirst) {
    editors->showRecoveryBrowser(windowServices());
    editors->showRecoveryBrowser(windowServices());  // ignored while the first runs
    ASSERT_TRUE(Testing::spinUntil([this] { return !editors->recoveryBrowserRunning(); }));
    // Exactly one entry: a second run that was not ignored would have added the same notice again.
    EXPECT_EQ(dialogs->notices,
              std::vector<QString>{QStringLiteral("No editor drafts to recover")});
}

TEST_F(EditorRecoveryBrowserTest, anUnchangedOriginalIsRecoveredInPlaceWithoutWritingIt) {
    const auto file = writeFile("report.txt", "first line\n");
    const auto draft = keepDraft(file, "first line\nunsaved second line\n");
    dialogs->browserAnswer = {Choice::recover, 0};
    browse();
    ASSERT_EQ(dialogs->browsed.size(), 1u);
    // Only the path and the dash are compared. In the sample titles of the alert test a date and
    // time follow, which would differ from run to run.
    EXPECT_TRUE(dialogs->browsed[0][0].startsWith(QString::fromStdString(file.string()) +
                                                  QStringLiteral(" — ")));
    TextEditorWindow* window = editors->find(QString::fromStdString(file.string()));
    ASSERT_TRUE(window);
    // The file still matches the draft's base, so nobody is asked about recovering into a separate
    // file.
    EXPECT_EQ(dialogs->separateQuestions, 0);
    // The window takes over the stored draft's id and has recovery switched on without a click on
    // the toggle.
    EXPECT_EQ(window->recoveryID(), draft.id);
    EXPECT_TRUE(window->recoveryEnabled());
    EXPECT_TRUE(window->recoveryToggle()->isChecked());
    EXPECT_EQ(window->recoveryStatus(), "recovered encrypted draft");
    EXPECT_EQ(window->textView()->toPlainText(), "first line\nunsaved second line\n");
    EXPECT_TRUE(window->isEdited());
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(file), "first line\n");

    // Again: the open window comes forward, no second window.
    browse();
    // browserAnswer still says recover, so the same draft was picked a second time.
    EXPECT_EQ(editors->openCount(), 1u);
    // Discarding a draft whose window is open is refused.
    dialogs->browserAnswer = {Choice::discard, 0};
    browse();
    EXPECT_EQ(dialogs->notices.back(), "Close the editor before discarding its draft");
    // discardAnswer defaults to true, so it is the open window, not a declined confirmation, that
    // keeps the draft.
    EXPECT_EQ(storedDrafts().drafts.size(), 1u);
}

TEST_F(EditorRecoveryBrowserTest, aChangedOriginalIsRecoveredIntoANewFileOnly) {
    const auto file = writeFile("changed.txt", "before\n");
    keepDraft(file, "before\ndraft\n");
    // Written after the draft was stored, so the file no longer matches the text the draft was
    // based on.
    writeFile("changed.txt", "changed meanwhile\n");
    const auto existing = writeFile("existing.txt", "do not touch\n");
    dialogs->browserAnswer = {Choice::recover, 0};

    // The first run picks a target that already exists: this is reported as a failure, the target
    // keeps its content and no window opens.
    dialogs->recoveredFile = QString::fromStdString(existing.string());
    browse();
    ASSERT_EQ(dialogs->failures.size(), 1u);
    EXPECT_EQ(dialogs->proposedNames.back(), "changed.txt.recovered");
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(existing), "do not touch\n");
    EXPECT_EQ(editors->openCount(), 0u);

    // The second run names a path nothing occupies. The failed run left the draft stored, so it
    // can be picked again.
    const auto separate = temporary.path / "changed.txt.recovered";
    dialogs->recoveredFile = QString::fromStdString(separate.string());
    browse();
    TextEditorWindow* window = editors->find(QString::fromStdString(separate.string()));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->textView()->toPlainText(), "before\ndraft\n");
    EXPECT_FALSE(fs::exists(separate));  // until the user saves
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(file), "changed meanwhile\n");
}

TEST_F(EditorRecoveryBrowserTest, discardingRemovesTheDraftAndNeverTheOriginal) {
    const auto file = writeFile("discard.txt", "kept\n");
    keepDraft(file, "kept\nthrown away\n");
    dialogs->browserAnswer = {Choice::discard, 0};
    // Declining the confirmation keeps the draft; the next run, answered with yes, removes it.
    dialogs->discardAnswer = false;
    browse();
    EXPECT_EQ(storedDrafts().drafts.size(), 1u);
    dialogs->discardAnswer = true;
    browse();
    EXPECT_TRUE(storedDrafts().drafts.empty());
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(file), "kept\n");
    browse();
    EXPECT_EQ(dialogs->notices.back(), "No editor drafts to recover");
}

TEST_F(EditorRecoveryBrowserTest, unreadableFilesAreCountedInTheTexts) {
    const auto file = writeFile("count.txt", "x\n");
    keepDraft(file, "x\ny\n");
    // A fresh id gives the damaged file a draft's file name that differs from the readable
    // draft's.
    const auto damaged =
        drafts / OmbryLibrary::EditorDraftStore::fileName(VarekAICore::UUID::random());
    std::ofstream(damaged) << "damaged";
    // The owner can still read the file, so it is the content that makes it unreadable as a draft.
    fs::permissions(damaged, fs::perms::owner_read | fs::perms::owner_write);
    dialogs->browserAnswer = {Choice::cancel, 0};
    browse();
    ASSERT_EQ(dialogs->unreadable.size(), 1u);
    EXPECT_EQ(dialogs->unreadable[0], 1u);
    // The count is a sentence at the end of the text, in the singular for 1 and the plural for 2.
    // For 0 it is left out and the text ends with the standing sentence.
    const auto one = EditorRecoveryDialogs::browserAlert({"/a — today"}, 1);
    EXPECT_TRUE(one->informativeText().endsWith(" 1 unreadable file was retained."));
    const auto two = EditorRecoveryDialogs::browserAlert({"/a — today"}, 2);
    EXPECT_TRUE(two->informativeText().endsWith(" 2 unreadable files were retained."));
    const auto none = EditorRecoveryDialogs::browserAlert({"/a — today"}, 0);
    EXPECT_TRUE(
        none->informativeText().endsWith("It never automatically writes the original file."));

    // Only unreadable files left.
    const auto readable = storedDrafts().drafts.at(0).id;
    // The readable draft is removed through the service directly, leaving the damaged file alone
    // in the folder.
    bool removed = false;
    recovery->mutate(
        readable, [readable](OmbryLibrary::EditorDraftStore& store) { store.remove(readable); },
        [&](EditorRecoveryService::Outcome) { removed = true; });
    ASSERT_TRUE(Testing::spinUntil([&] { return removed; }));
    browse();
    // This differs from the notice for an empty folder, so the user learns that files are still
    // there.
    EXPECT_EQ(dialogs->notices.back(), "Recovery files could not be read");
}

TEST_F(EditorRecoveryBrowserTest, theBrowserAlertAsShown) {
    const auto alert = EditorRecoveryDialogs::browserAlert(
        {QStringLiteral("/home/someone/notes.txt — 18/12/2026 10:58"),
         QStringLiteral("/home/someone/plan.md — 18/12/2026 09:12")},
        1);
    alert->show();
    Testing::spinUntil([&] { return alert->isVisible(); });
    // The combo box is looked up by object name, so renaming it in the dialog breaks this test.
    const auto* popUp = alert->findChild<QComboBox*>(QStringLiteral("draftPopUp"));
    ASSERT_TRUE(popUp);
    EXPECT_EQ(popUp->size(), QSize(560, 28));
    EXPECT_EQ(popUp->count(), 2);
    Testing::keepPicture(alert->grab().toImage(), "editor-recovery-browser");
    alert->hide();
}

}  // namespace
