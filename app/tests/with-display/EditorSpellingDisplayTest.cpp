// Spell checking in editor windows on the test's X server: a commit message opened through the
// editor's request path underlines its misspelt word in red on screen and not its correct
// words, a plain file opened the same way underlines nothing, and a real right click on the
// misspelt word offers the correction that replaces it (undone with Ctrl+Z). No window manager:
// with openbox started for the suite or for each test, a window opened just after it came up
// at times stayed unmapped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/editor/EditorSpelling.h"
#include "app/editor/TextEditorWindow.h"
#include "app/tests/support/RealPointer.h"
#include "app/tests/support/ScreenPictures.h"

using namespace Ombry;
using Ombry::Testing::spinFor;
using Ombry::Testing::spinUntil;

namespace {

const QString message =
    QStringLiteral("Fix teh parser\n\n# Please enter the commit message for your changes.\n");

// Whether the highlighter underlined the character at the document position as misspelt.
bool isUnderlined(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    for (const auto& range : block.layout()->formats())
        if (position - block.position() >= range.start &&
            position - block.position() < range.start + range.length)
            return range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline;
    return false;
}

bool anyUnderlined(const QTextDocument& document) {
    for (int position = 0; position < document.characterCount(); ++position)
        if (isUnderlined(document, position)) return true;
    return false;
}

// Whether the picture of the window shows red just below the characters [from, to) of the view.
bool redBelow(const QImage& picture, EditorTextView* view, QWidget* window, int from, int to) {
    QTextCursor start(view->document());
    start.setPosition(from);
    QTextCursor end(view->document());
    end.setPosition(to);
    const QPoint left = view->viewport()->mapTo(window, view->cursorRect(start).bottomLeft());
    const QPoint right = view->viewport()->mapTo(window, view->cursorRect(end).bottomLeft());
    for (int y = left.y() - 4; y <= left.y() + 3; ++y)
        for (int x = left.x(); x < right.x(); ++x) {
            if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) continue;
            const QColor pixel = picture.pixelColor(x, y);
            // The wave is thin: smoothed over the dark background, its red is dimmer.
            if (pixel.red() > 110 && pixel.red() > pixel.green() + 50 &&
                pixel.red() > pixel.blue() + 50)
                return true;
        }
    return false;
}

struct EditorSpellingDisplay : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        std::filesystem::create_directories(folder.path().toStdString() + "/.git");
    }
    void TearDown() override {
        for (TextEditorWindow* window : std::vector(editors.windows()))
            window->closeNow(EditResponse::Result::unchanged);
        // Gone for good before the next test opens its window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spinFor(std::chrono::milliseconds(200));
    }
    // Opens the file through the editor's request path, as `ombry edit` would.
    TextEditorWindow* open(const std::string& name) {
        const std::string path = folder.path().toStdString() + "/" + name;
        std::ofstream(path) << message.toStdString();
        EditRequest request;
        request.path = path;
        editors.open(request, [](EditResponse::Result, std::optional<std::string>) {},
                               {&spelling, nullptr});
        TextEditorWindow* window = editors.find(QString::fromStdString(path));
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        spinFor(std::chrono::milliseconds(200));
        return window;
    }

    // Back where it was once the window is gone: the next test's window may open there.
    Testing::RealPointer pointer;
    QTemporaryDir folder;
    EditorSpelling spelling{"en_US.UTF-8", OmbrySpelling::SpellChecker::systemFolder};
    EditorWindows editors;
};

}  // namespace

TEST_F(EditorSpellingDisplay, ACommitMessageUnderlinesItsMisspeltWordOnScreen) {
    TextEditorWindow* window = open(".git/COMMIT_EDITMSG");
    ASSERT_NE(window, nullptr);
    EditorTextView* view = window->textView();
    const QTextDocument& document = *view->document();
    // "teh" (4 to 7) is underlined, "Fix", "parser" and the comment line are not.
    for (int position = 4; position < 7; ++position) EXPECT_TRUE(isUnderlined(document, position));
    for (int position : {0, 1, 2, 8, 12, 20, 30}) EXPECT_FALSE(isUnderlined(document, position));
    const QImage picture = Testing::onScreen(window);
    Testing::keepPicture(picture, "editor-spelling-commit-message");
    EXPECT_TRUE(redBelow(picture, view, window, 4, 7));
    EXPECT_FALSE(redBelow(picture, view, window, 0, 3));
    EXPECT_FALSE(redBelow(picture, view, window, 8, 14));
}

TEST_F(EditorSpellingDisplay, APlainFileUnderlinesNothing) {
    TextEditorWindow* window = open("notes.txt");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->kind(), SyntaxKind::plain);
    EXPECT_FALSE(window->textView()->isSpellChecking());
    EXPECT_FALSE(anyUnderlined(*window->textView()->document()));
    const QImage picture = Testing::onScreen(window);
    Testing::keepPicture(picture, "editor-spelling-plain-file");
    EXPECT_FALSE(redBelow(picture, window->textView(), window, 4, 7));
}

TEST_F(EditorSpellingDisplay, ARightClickOnTheWordOffersTheCorrectionThatReplacesIt) {
    TextEditorWindow* window = open(".git/COMMIT_EDITMSG");
    ASSERT_NE(window, nullptr);
    EditorTextView* view = window->textView();
    QTextCursor onWord(view->document());
    onWord.setPosition(5);
    const QPoint point = view->cursorRect(onWord).center();

    // The menu is modal: it is answered from the event loop it runs.
    std::vector<QString> offered;
    bool chosen = false;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        answer.stop();
        spinFor(std::chrono::milliseconds(150));
        Testing::keepPicture(Testing::onScreen(menu), "editor-spelling-context-menu");
        QAction* correction = nullptr;
        for (QAction* action : menu->actions()) {
            offered.push_back(action->text());
            if (action->text() == QStringLiteral("the")) correction = action;
        }
        if (!correction) {
            menu->close();
            return;
        }
        chosen = true;
        const QPoint item = menu->mapToGlobal(menu->actionGeometry(correction).center());
        pointer.clickAt(item, 1);
    });
    answer.start();
    // A real right click on the X server, as a person's.
    const QPoint onScreen = view->viewport()->mapToGlobal(point);
    pointer.clickAt(onScreen, 3);
    ASSERT_TRUE(spinUntil([&] { return !offered.empty(); }, std::chrono::seconds(20)));
    answer.stop();
    ASSERT_TRUE(chosen) << "offered: " << offered.size();
    // The corrections come first, then a separator and the usual items.
    const auto correction = std::find(offered.begin(), offered.end(), QStringLiteral("the"));
    const auto separator = std::find(offered.begin(), offered.end(), QString());
    EXPECT_LT(correction, separator);
    EXPECT_TRUE(std::any_of(separator, offered.end(), [](const QString& item) {
        return item.startsWith(QStringLiteral("Select All"));
    }));
    ASSERT_TRUE(spinUntil([&] { return view->toPlainText().startsWith("Fix the parser"); },
                          std::chrono::seconds(10)));
    EXPECT_FALSE(anyUnderlined(*view->document()));
    EXPECT_TRUE(window->isEdited());
    // One undo brings the word back, underlined again.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->toPlainText(), message);
    EXPECT_TRUE(isUnderlined(*view->document(), 4));
}
