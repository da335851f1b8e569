/*
 * Renders EditorTextView and its line number ruler to images and checks which areas hold ink, then
 * reads the colour formats left on a text's first line. Each sample text is laid out in a shown
 * view of fixed size, the ruler is grabbed separately, and block geometry from the view says where
 * numbers may and may not appear. The pictures are also handed to keepPicture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>

#include "app/editor/EditorColors.h"
#include "app/editor/EditorTextView.h"
#include "app/editor/GitMessageHighlighter.h"
#include "app/editor/LineNumberRuler.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"

using namespace Ombry;

namespace {

// Whether any pixel of the image's column band [left, right) differs from the background.
bool hasInkBetween(const QImage& image, int left, int right, int top, int bottom) {
    // Pixels are compared exactly, which works because both sides are opaque: callers convert to
    // Format_RGB32 first. Rows are clamped to the image but columns are not, so left and right
    // must lie within its width. An empty band counts as no ink.
    const QRgb background = EditorColors::background().rgb();
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
        for (int x = left; x < right; ++x)
            if (image.pixel(x, y) != background) return true;
    return false;
}

}  // namespace

TEST(EditorTextViewTest, GitMessageAndShellFileWithTheRuler) {
    Testing::qtApp();
    const struct {
        SyntaxKind kind;
        QString text;
        const char* picture;
    } rows[] = {
        {SyntaxKind::gitMessage,
         "Number the editor's lines in a ruler at its left edge\n\nA body line that is a good deal "
         "longer than "
         "seventy-two characters, so its end turns orange.\n# Please enter the commit message for "
         "your "
         "changes.\n# On branch main\n",
         "editor-git-message"},
        {SyntaxKind::plain, "", "editor-empty-file"},
        {SyntaxKind::shell, "#!/bin/sh\nset -eu\nfor f in *.txt; do\n    echo \"$f\"\ndone\n",
         "editor-shell-file"},
    };
    for (const auto& row : rows) {
        EditorTextView view(row.kind, nullptr);
        view.resize(640, 240);
        view.setPlainText(row.text);
        view.show();
        // Lets layout, painting and queued colouring happen before the view is grabbed.
        QCoreApplication::processEvents();
        const QImage picture = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        Testing::keepPicture(picture, row.picture);
        // The ruler shows numbers in its own band, and the first line's number is "1".
        const QRectF first = view.blockGeometry(view.document()->firstBlock());
        const QImage ruler = view.ruler()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Stops here if the image is scaled, since the column arithmetic below takes one pixel per
        // logical unit.
        ASSERT_EQ(ruler.width(), LineNumberRuler::thickness);
        EXPECT_TRUE(hasInkBetween(ruler, 0, ruler.width(), static_cast<int>(first.top()),
                                  static_cast<int>(first.bottom())));
        // Nothing is drawn in the right margin, nor below the last line.
        EXPECT_FALSE(hasInkBetween(ruler, ruler.width() - LineNumberRuler::rightMargin + 1,
                                   ruler.width(), 0, ruler.height()));
        // After a trailing newline the last block is an empty line, and an empty file still has
        // one block. The extra pixel allows for the cast cutting off the fraction.
        const QRectF last = view.blockGeometry(view.document()->lastBlock());
        EXPECT_FALSE(hasInkBetween(ruler, 0, ruler.width(), static_cast<int>(last.bottom()) + 1,
                                   ruler.height()));
    }
    // The subject is coloured in the git message; nothing is coloured in the plain fallback.
    EditorTextView message(SyntaxKind::gitMessage, nullptr);
    message.setPlainText("Subject\n");
    const auto formats = message.document()->firstBlock().layout()->formats();
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats[0].format.foreground().color(), GitMessageHighlighter::subjectColor());
    EditorTextView plain(SyntaxKind::plain, nullptr);
    plain.setPlainText("Subject\n");
    EXPECT_TRUE(plain.document()->firstBlock().layout()->formats().isEmpty());
}
