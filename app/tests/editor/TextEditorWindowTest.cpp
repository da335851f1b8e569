/*
 * Drives editor windows through their registry the way a command does: a request opens a window,
 * edits go through its text view, and a reply callback receives the result. Scripted dialogs
 * supply the user's answers and count the questions, so a test sets an answer before the close,
 * save or quit that asks for it. Outcomes are judged by the results received, the windows still
 * open and the bytes on disk. Files are read and written in binary, which makes line endings, byte
 * order marks and encodings part of the comparison.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <fstream>
#include <sstream>

#include "app/editor/TextEditorWindow.h"
#include "app/tests/editor/ScriptedEditorDialogs.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;
using Result = EditResponse::Result;

namespace {

// Collects replies in the order they arrive, and one object can serve several windows. The
// callback from reply() holds a pointer to it, so it must neither move nor go out of scope while a
// window still owes an answer.
struct Answers {
    std::vector<std::pair<Result, std::optional<std::string>>> received;
    TextEditorWindow::Reply reply() {
        return [this](Result result, std::optional<std::string> message) {
            received.emplace_back(result, std::move(message));
        };
    }
};

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content. The temporary stream is closed at the end of the statement, so the
// bytes are in the file before the next line of a test runs.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The wait flag decides when the reply comes: with true it is held until the window ends, with
// false it is "opened" straight away.
EditRequest requestFor(const std::string& path, bool wait) {
    EditRequest request;
    request.path = path;
    request.wait = wait;
    return request;
}

class TextEditorWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { Testing::qtApp(); }
    void TearDown() override {
        editors.closeAllForTermination();
        // Closed windows are deleted through posted events, and no event loop is running here.
        // Delivering those events now frees the windows while the registry and the dialogs still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string file(const char* name) { return (folder.path() + "/" + name).toStdString(); }

    QTemporaryDir folder;
    // Owned by the windows' registry below.
    Testing::ScriptedEditorDialogs* dialogs = new Testing::ScriptedEditorDialogs;
    // Takes ownership of the dialogs, so the raw pointer above is only for scripting answers and
    // must not be deleted. It has to be declared after that pointer, which its initialiser reads.
    EditorWindows editors{std::unique_ptr<EditorDialogs>(dialogs)};
};

}  // namespace

TEST_F(TextEditorWindowTest, OneWindowPerPathAndAtMostSixteen) {
    Answers first;
    Answers second;
    Answers immediate;
    const auto path = file("shared.txt");
    writeBytes(path, "text\n");
    editors.open(requestFor(path, true), first.reply());
    editors.open(requestFor(path, true), second.reply());
    // The third request for the same path does not wait: it is answered at once, while the first
    // two stay open on the one shared window.
    editors.open(requestFor(path, false), immediate.reply());
    EXPECT_EQ(editors.openCount(), 1u);
    ASSERT_EQ(immediate.received.size(), 1u);
    EXPECT_EQ(immediate.received[0].first, Result::opened);
    TextEditorWindow* window = editors.find(QString::fromStdString(path));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->statusText().endsWith("a command is waiting · Ctrl+Return when done"));
    window->saveAndClose();
    ASSERT_EQ(first.received.size(), 1u);
    ASSERT_EQ(second.received.size(), 1u);
    // Nothing was typed, so "save and close" reports unchanged, and both waiting commands get that
    // same result.
    EXPECT_EQ(first.received[0].first, Result::unchanged);
    EXPECT_EQ(second.received[0].first, Result::unchanged);
    EXPECT_EQ(editors.openCount(), 0u);

    Answers answers;
    for (std::size_t index = 0; index < EditorWindows::maximumWindows; ++index)
        editors.open(requestFor(file(("f" + std::to_string(index)).c_str()), false),
                               answers.reply());
    EXPECT_EQ(editors.openCount(), EditorWindows::maximumWindows);
    Answers refused;
    editors.open(requestFor(file("seventeenth"), false), refused.reply());
    ASSERT_EQ(refused.received.size(), 1u);
    EXPECT_EQ(refused.received[0],
              std::pair(Result::refused,
                        std::optional<std::string>(
                            "Close an editor document before opening another (limit 16).")));
    Answers again;
    // The limit counts windows, not requests. f3 already has one, so this request succeeds
    // although all sixteen places are taken.
    editors.open(requestFor(file("f3"), false), again.reply());
    EXPECT_EQ(again.received.at(0).first, Result::opened);
}

TEST_F(TextEditorWindowTest, SavingKeepsLineEndingsAndEveryOtherByte) {
    struct Row {
        const char* name;
        std::string before;
        std::string after;  // the second line replaced by "2"
    };
    // The UTF-16 strings need explicit lengths, 14 and 10 bytes, because they contain zero bytes
    // at which a plain conversion would stop. Some literals are split so that an escape does not
    // swallow the next character: \xA0 followed by b would read as one longer hex number, and \0
    // followed by 2 as one octal escape.
    const Row rows[] = {
        {"LF", "one\ntwo\nthree", "one\n2\nthree"},
        {"CRLF", "one\r\ntwo\r\nthree\r\n", "one\r\n2\r\nthree\r\n"},
        {"CR", "one\rtwo\rthree\r", "one\r2\rthree\r"},
        {"NBSP and a BOM",
         "\xEF\xBB\xBF"
         "a\xC2\xA0"
         "b\ntwo\n",
         "\xEF\xBB\xBF"
         "a\xC2\xA0"
         "b\n2\n"},
        {"UTF-16 LE", std::string("\xFF\xFEo\0\n\0t\0w\0o\0\n\0", 14),
         std::string("\xFF\xFEo\0\n\0"
                     "2\0\n\0",
                     10)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = file("lines.txt");
        writeBytes(path, row.before);
        Answers answers;
        editors.open(requestFor(path, true), answers.reply());
        TextEditorWindow* window = editors.find(QString::fromStdString(path));
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isReadOnly());
        EXPECT_FALSE(window->isEdited());
        // Block numbers start at 0, so this is the second line. The selection runs from the start
        // to the end of the block and leaves out the line ending, which must therefore survive the
        // replacement.
        QTextCursor cursor(window->textView()->document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText("2");
        EXPECT_TRUE(window->isEdited());
        window->saveAndClose();
        EXPECT_EQ(bytesOf(path), row.after);
        ASSERT_EQ(answers.received.size(), 1u);
        EXPECT_EQ(answers.received[0].first, Result::saved);
    }

    // Mixed endings cannot be held exactly by the view: read-only, and nothing is written.
    const auto mixed = file("mixed.txt");
    writeBytes(mixed, "a\r\nb\nc\r");
    Answers answers;
    editors.open(requestFor(mixed, true), answers.reply());
    TextEditorWindow* window = editors.find(QString::fromStdString(mixed));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isReadOnly());
    EXPECT_EQ(window->saveAndCloseButton()->text(), "Done");
    EXPECT_TRUE(window->statusText().contains("read-only"));
    // The document is unedited, so closing reports unchanged without a scripted answer being set,
    // and the mixed endings on disk stay as they were.
    window->closePressed();
    EXPECT_EQ(answers.received.at(0).first, Result::unchanged);
    EXPECT_EQ(bytesOf(mixed), "a\r\nb\nc\r");
}

TEST_F(TextEditorWindowTest, CloseQuestionsAndResults) {
    // A new file: always edited; "Don't Save" writes nothing, "Save" creates it.
    const auto fresh = file("fresh.txt");
    Answers discarded;
    editors.open(requestFor(fresh, true), discarded.reply());
    dialogs->saveAnswer = EditorDialogs::SaveAnswer::cancel;
    editors.find(QString::fromStdString(fresh))->closePressed();
    EXPECT_EQ(editors.openCount(), 1u);
    // A cancelled close leaves the command waiting: the window stays and no reply is sent.
    EXPECT_TRUE(discarded.received.empty());
    dialogs->saveAnswer = EditorDialogs::SaveAnswer::dontSave;
    editors.find(QString::fromStdString(fresh))->closePressed();
    EXPECT_EQ(discarded.received.at(0).first, Result::discarded);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(fresh)));

    Answers saved;
    editors.open(requestFor(fresh, true), saved.reply());
    auto* window = editors.find(QString::fromStdString(fresh));
    window->textView()->insertPlainText("hello\n");
    dialogs->saveAnswer = EditorDialogs::SaveAnswer::save;
    window->closePressed();
    EXPECT_EQ(saved.received.at(0).first, Result::saved);
    EXPECT_EQ(bytesOf(fresh), "hello\n");

    // A file changed outside between open and save: the alert, the edits and the window stay.
    Answers changed;
    editors.open(requestFor(fresh, true), changed.reply());
    window = editors.find(QString::fromStdString(fresh));
    window->textView()->insertPlainText("mine ");
    // Changes the file behind the window's back. The save has to notice that the disk no longer
    // holds what was opened, and must not overwrite "theirs".
    writeBytes(fresh, "theirs\n");
    window->saveAndClose();
    EXPECT_EQ(dialogs->alerts.back(), "The file changed outside Ombry");
    EXPECT_EQ(editors.openCount(), 1u);
    EXPECT_EQ(bytesOf(fresh), "theirs\n");
    EXPECT_TRUE(changed.received.empty());
    // This window never saved: "Don't Save" reports discarded.
    dialogs->saveAnswer = EditorDialogs::SaveAnswer::dontSave;
    window->closePressed();
    EXPECT_EQ(changed.received.at(0).first, Result::discarded);
}

TEST_F(TextEditorWindowTest, QuittingAsksEachEditedWindowAndAnswersAllWaiters) {
    Answers answers;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        writeBytes(file(name), "x\n");
        editors.open(requestFor(file(name), true), answers.reply());
    }
    editors.find(QString::fromStdString(file("a.txt")))
        ->textView()
        ->insertPlainText("edit ");
    editors.find(QString::fromStdString(file("b.txt")))
        ->textView()
        ->insertPlainText("edit ");
    dialogs->saveAnswer = EditorDialogs::SaveAnswer::cancel;
    EXPECT_FALSE(editors.prepareForQuit());
    // Cancelling at the first edited window stops the round, so the second one is not asked.
    EXPECT_EQ(dialogs->saveQuestions, 1);
    dialogs->saveAnswer = EditorDialogs::SaveAnswer::dontSave;
    EXPECT_TRUE(editors.prepareForQuit());
    // The second round asks both edited windows again: 1 + 2 = 3. The unedited c.txt adds no
    // question.
    EXPECT_EQ(dialogs->saveQuestions, 3);
    // prepareForQuit only settles the questions. The windows stay open and their commands
    // unanswered until closeAllForTermination runs.
    EXPECT_EQ(editors.openCount(), 3u);
    editors.closeAllForTermination();
    EXPECT_EQ(editors.openCount(), 0u);
    ASSERT_EQ(answers.received.size(), 3u);
    // The unedited c.txt is reported as discarded too: ending the application does not answer
    // "unchanged".
    for (const auto& answer : answers.received) EXPECT_EQ(answer.first, Result::discarded);
    EXPECT_EQ(bytesOf(file("a.txt")), "x\n");
}

TEST_F(TextEditorWindowTest, EncodingQuestionAndRefusals) {
    const auto latin = file("latin.txt");
    // The byte E9 followed by a line feed is not valid UTF-8, which is what makes the window ask
    // for an encoding.
    writeBytes(latin, "caf\xE9\n");
    Answers cancelled;
    editors.open(requestFor(latin, true), cancelled.reply());
    EXPECT_EQ(cancelled.received.at(0),
              std::pair(Result::refused, std::optional<std::string>("encoding not selected")));
    dialogs->latin1 = true;
    Answers opened;
    editors.open(requestFor(latin, true), opened.reply());
    auto* window = editors.find(QString::fromStdString(latin));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->encodingMenu()->currentText(), "latin1");
    window->textView()->moveCursor(QTextCursor::End);
    // The literal is UTF-8, so C3 A9 becomes a single character in the view. Saved as Latin-1 it
    // is the one byte E9.
    window->textView()->insertPlainText("ol\xC3\xA9");
    window->saveAndClose();
    EXPECT_EQ(bytesOf(latin), "caf\xE9\nol\xE9");
    // One question for each of the two openings. Saving reuses the chosen encoding and does not
    // ask.
    EXPECT_EQ(dialogs->encodingQuestions, 2);

    const std::pair<std::string, std::string> refusals[] = {
        {std::string("bin"), std::string("This file contains binary data.")},
        {std::string("folder"), std::string("Only regular files can be edited.")},
    };
    // The explicit length keeps the zero byte in the content; without it the file would hold just
    // "a".
    writeBytes(file("bin"), std::string("a\0b", 3));
    QDir(folder.path()).mkdir("folder");
    for (const auto& [name, sentence] : refusals) {
        Answers refused;
        editors.open(requestFor(file(name.c_str()), true), refused.reply());
        EXPECT_EQ(refused.received.at(0),
                  std::pair(Result::refused, std::optional<std::string>(sentence)));
    }
    EXPECT_EQ(editors.openCount(), 0u);
}

TEST_F(TextEditorWindowTest, SaveACopyAfterAFailedSaveNeverReplacesAFile) {
    const auto path = file("notes.md");
    writeBytes(path, "mine\n");
    const auto taken = file("taken.md");
    writeBytes(taken, "keep\n");
    Answers answers;
    editors.open(requestFor(path, true), answers.reply());
    auto* window = editors.find(QString::fromStdString(path));
    ASSERT_NE(window, nullptr);
    window->textView()->insertPlainText("edited ");
    writeBytes(path, "theirs\n");
    // The outside change makes the save fail, and the window then offers to save a copy. This
    // scripted destination already exists, so it must be refused and left alone.
    dialogs->copyDestinations = {QString::fromStdString(taken)};
    EXPECT_FALSE(window->save());
    EXPECT_EQ(dialogs->proposedNames.back(), "notes copy.md");
    EXPECT_EQ(dialogs->alerts.back(), "Choose a New File Name");
    EXPECT_EQ(bytesOf(taken), "keep\n");

    dialogs->copyDestinations = {QString::fromStdString(file("fresh copy.md"))};
    // The copy is written, yet save() still returns false: the document's own file was not saved,
    // so the window stays edited.
    EXPECT_FALSE(window->save());
    EXPECT_EQ(bytesOf(file("fresh copy.md")), "edited mine\n");
    EXPECT_EQ(window->statusText(), "Copy saved: fresh copy.md");
    EXPECT_EQ(bytesOf(path), "theirs\n");
    EXPECT_TRUE(window->isEdited());
    // Answered while `answers` still exists.
    window->finish(Result::discarded);
}

TEST_F(TextEditorWindowTest, GoToLineAndColumnInUTF16Units) {
    const auto path = file("lines.txt");
    writeBytes(path, "one\r\n\xF0\x9F\x98\x80two\r\nthree");
    Answers answers;
    editors.open(requestFor(path, false), answers.reply());
    auto* window = editors.find(QString::fromStdString(path));
    ASSERT_NE(window, nullptr);
    struct Row {
        std::int64_t line;
        std::optional<std::int64_t> column;
        int position;
    };
    // Line 2 starts at 4; its emoji is two units, so column 3 is the "t".
    const Row rows[] = {{0, std::nullopt, 0}, {-3, 2, 1},  {2, 3, 6},  {2, 99, 9},
                        {2, std::nullopt, 4}, {99, 1, 10}, {3, 99, 15}};
    for (const auto& row : rows) {
        window->present(row.line, row.column);
        EXPECT_EQ(window->textView()->textCursor().position(), row.position) << row.line;
    }
    EXPECT_TRUE(window->statusText().contains("Ln 3, Col 6"));
}

TEST_F(TextEditorWindowTest, ChoosingTheOwnEncodingAgainClearsTheConversion) {
    const auto path = file("enc.txt");
    writeBytes(path, "abc\n");
    Answers answers;
    editors.open(requestFor(path, true), answers.reply());
    auto* window = editors.find(QString::fromStdString(path));
    ASSERT_NE(window, nullptr);
    window->encodingMenu()->setCurrentText("utf16BE");
    // Choosing another encoding counts as an edit even though the text is the same, because saving
    // would change the bytes.
    EXPECT_TRUE(window->isEdited());
    window->encodingMenu()->setCurrentText("utf8");
    EXPECT_FALSE(window->isEdited());
    window->encodingMenu()->setCurrentText("utf8BOM");
    window->saveAndClose();
    // The three bytes of the mark are the only difference from the original, and they are enough
    // for the result to be "saved" and not "unchanged".
    EXPECT_EQ(bytesOf(path),
              "\xEF\xBB\xBF"
              "abc\n");
    EXPECT_EQ(answers.received.at(0).first, Result::saved);
}
