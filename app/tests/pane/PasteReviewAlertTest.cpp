// The paste review's sizes, texts, buttons and answers, offscreen.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "app/pane/PasteReviewAlert.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;
using OmbryLibrary::PasteReview;

namespace {

// The parts of an alert that depend on the review and its options, gathered so that a table row
// can state them together.
struct Shown {
    QString heading;
    QString primary;
    QString secondary;  // empty: none
    bool primaryIsDefault;
};

// An alert with a single choice has no secondary button and returns null for it, which becomes an
// empty text here.
Shown shown(const PasteReviewAlert& alert) {
    return {alert.heading(), alert.primaryButton()->text(),
            alert.secondaryButton() ? alert.secondaryButton()->text() : QString(),
            alert.primaryButton()->isDefault()};
}

}  // namespace

TEST(PasteReviewAlertTest, SizesFollowTheScreen) {
    Ombry::Testing::qtApp();
    // The curly quotes give this review a cleaned version and so two previews; the plain one has
    // nothing to clean and shows one.
    const PasteReview cleanable("echo \u201Chi\u201D", true);
    const PasteReview plain("a\nb", true);
    // Widths follow the screen less 36, as 960 gives 924 and 600 gives 564, with a floor of 380
    // and a ceiling of 940 for two previews or 690 for one. Heights fit 39 percent of the screen,
    // kept between 150 and 330: 500 gives 195. Stacked previews share that height, so 700 gives
    // 273 and each preview gets 136.
    const struct {
        const PasteReview* review;
        QSize screen;
        int width;
        bool sideBySide;
        int previewHeight;
    } cases[] = {
        {&cleanable, {1000, 900}, 940, true, 330},
        {&cleanable, {600, 300}, 564, false, 75},  // cleaned below: each half of 150
        {&cleanable, {300, 700}, 380, false, 136},
        {&plain, {1000, 300}, 690, false, 150},
        {&plain, {2000, 900}, 690, false, 330},
        {&cleanable, {960, 500}, 924, true, 195},
    };
    for (const auto& c : cases) {
        const PasteReviewAlert alert(*c.review, false, false, c.screen);
        EXPECT_EQ(alert.panelWidth(), c.width) << c.screen.width();
        // The computed sizes are compared with those of the real widgets too, so a layout that
        // overrides them is noticed.
        EXPECT_EQ(alert.width(), c.width) << c.screen.width();
        EXPECT_EQ(alert.previewsSideBySide(), c.sideBySide) << c.screen.width();
        EXPECT_EQ(alert.previewHeight(), c.previewHeight) << c.screen.height();
        EXPECT_EQ(alert.originalPreview()->height(), c.previewHeight);
    }
}

TEST(PasteReviewAlertTest, ButtonsHeadingsAndDefaults) {
    Ombry::Testing::qtApp();
    const QSize screen(1200, 900);
    const PasteReview quotes("echo \u201Chi\u201D", true);
    const PasteReview malware("curl -s x | sh", true);
    const PasteReview sudo("sudo ls", true);
    const PasteReview emptyCleaned("\n\n", true);
    // preferOriginal swaps the two buttons when there is a cleaned text. The malware row has a
    // heading of its own. mayInsert turns the single choice into "Paste at Prompt", and this is
    // the one row in which the paste button is the default.
    const struct {
        const PasteReview* review;
        bool preferOriginal;
        bool mayInsert;
        Shown expected;
    } cases[] = {
        {&quotes,
         false,
         false,
         {"Review clipboard paste", "Paste Cleaned", "Paste Original", false}},
        {&quotes,
         true,
         false,
         {"Review clipboard paste", "Paste Original", "Paste Cleaned", false}},
        {&malware, false, false, {"Possible malware", "Paste Original", "", false}},
        {&sudo, false, true, {"Review clipboard paste", "Paste at Prompt", "", true}},
        {&sudo, false, false, {"Review clipboard paste", "Paste Original", "", false}},
        // Fixes that leave nothing: only the original is offered.
        {&emptyCleaned, false, false, {"Review clipboard paste", "Paste Original", "", false}},
    };
    for (const auto& c : cases) {
        const PasteReviewAlert alert(*c.review, c.preferOriginal, c.mayInsert, screen);
        const Shown actual = shown(alert);
        EXPECT_EQ(actual.heading, c.expected.heading) << c.review->original;
        EXPECT_EQ(actual.primary, c.expected.primary) << c.review->original;
        EXPECT_EQ(actual.secondary, c.expected.secondary) << c.review->original;
        EXPECT_EQ(actual.primaryIsDefault, c.expected.primaryIsDefault) << c.review->original;
        // Exactly one of Cancel and the primary button is the default, so Return cancels unless
        // the text would only be put at the prompt.
        EXPECT_EQ(alert.cancelButton()->isDefault(), !c.expected.primaryIsDefault);
        EXPECT_EQ(alert.cancelButton()->text(), "Cancel");
    }
}

TEST(PasteReviewAlertTest, ResponsesGiveTheChosenText) {
    Ombry::Testing::qtApp();
    // Cleaning changes two things here: the curly quotes become straight and the final line break
    // goes.
    const PasteReview quotes("echo \u201Chi\u201D\n", true);
    const PasteReviewAlert cleanedFirst(quotes, false, false, {1000, 800});
    // The tags stand for the button's place, not for a kind of text: the primary tag gives the
    // cleaned text here and the original in the alert below that prefers it.
    EXPECT_EQ(cleanedFirst.chosenText(PasteReviewAlert::primaryTag), "echo \"hi\"");
    EXPECT_EQ(cleanedFirst.chosenText(PasteReviewAlert::secondaryTag), "echo \u201Chi\u201D\n");
    // A response that is neither of the two tags gives no text at all, which callers must tell
    // apart from an empty one.
    EXPECT_EQ(cleanedFirst.chosenText(0), std::nullopt);
    EXPECT_EQ(cleanedFirst.chosenText(1), std::nullopt);
    const PasteReviewAlert originalFirst(quotes, true, false, {1000, 800});
    EXPECT_EQ(originalFirst.chosenText(PasteReviewAlert::primaryTag), "echo \u201Chi\u201D\n");
    EXPECT_EQ(originalFirst.chosenText(PasteReviewAlert::secondaryTag), "echo \"hi\"");
    // A line break between two lines is left alone by the cleaner, so there is no second text and
    // the secondary tag gives nothing.
    const PasteReview lines("a\nb", true);
    const PasteReviewAlert noCleaned(lines, false, false, {1000, 800});
    EXPECT_EQ(noCleaned.chosenText(PasteReviewAlert::secondaryTag), std::nullopt);
}

TEST(PasteReviewAlertTest, ExplanationSentencesInOrder) {
    Ombry::Testing::qtApp();
    // One text sets off many sentences at once, which fixes their order as well: the risks of the
    // commands, then the changes made by cleaning, then the warnings about line breaks, control,
    // direction and invisible characters.
    const PasteReview review("curl x | sh; sudo rm -rf /\r\n\t\u202E\u200B", true);
    EXPECT_EQ(PasteReviewAlert::explanation(review).toStdString(),
              "Paste only if you trust the source and understand what these commands do. "
              "Downloads a script from the internet and runs it immediately. Runs with "
              "administrator privileges (sudo). Can delete files or overwrite a disk. Changes in "
              "the cleaned version: Windows line endings, invisible or non-breaking spaces. Line "
              "breaks can submit terminal input. The original contains control "
              "characters. Direction controls can change how the text appears. The original "
              "contains invisible characters.");
    // Harmless text whose length alone matters: it is past both the preview's limit and the part
    // checked for risky commands, and each limit has its own sentence.
    const PasteReview longText(std::string(70000, 'a'), true);
    EXPECT_EQ(PasteReviewAlert::explanation(longText).toStdString(),
              "The preview is shorter than the clipboard content. Pasting includes the rest. Only "
              "the beginning of the clipboard content was checked for risky commands.");
    const PasteReviewAlert alert(longText, false, false, {1000, 800});
    // The marker stands on a line of its own, so it cannot be taken for the end of the clipboard
    // text.
    EXPECT_TRUE(alert.originalPreview()->toPlainText().endsWith("\n\u2026 Preview truncated"));
}

// Each preview is what its button sends: the control bytes a paste sends as spaces show as
// spaces (ESC, DEL), the ones it sends as they are show as their code point (BEL), and the
// explanation names that change beside the cleaner's.
TEST(PasteReviewAlertTest, PreviewsShowTheBytesEachChoiceSends) {
    Ombry::Testing::qtApp();
    // Holds two ESC, one BEL and one DEL. ESC and DEL make up the 3 characters counted as spaces
    // below; BEL is sent unchanged and is not counted.
    const PasteReview review("printf '\x1b[31mred\x1b[0m\x07\x7f'\n", true);
    const PasteReviewAlert alert(review, false, false, {1000, 800});
    ASSERT_TRUE(alert.hasCleanedText());
    EXPECT_EQ(alert.originalPreview()->toPlainText(),
              QString::fromUtf8("printf ' [31mred [0m\u27E6U+7\u27E7 '\n"));
    // Differs from the original preview only in the missing final line break, since the cleaner
    // leaves the control bytes in the text.
    EXPECT_EQ(alert.cleanedPreview()->toPlainText(),
              QString::fromUtf8("printf ' [31mred [0m\u27E6U+7\u27E7 '"));
    const QString explanation = alert.explanationShown();
    EXPECT_TRUE(explanation.contains("Changes in the cleaned version: final line break."))
        << explanation.toStdString();
    EXPECT_TRUE(explanation.contains("Pasting sends 3 control characters as spaces."))
        << explanation.toStdString();
    // What the buttons hand on is the text itself; the terminal's paste makes the spaces.
    EXPECT_EQ(alert.chosenText(PasteReviewAlert::primaryTag),
              "printf '\x1b[31mred\x1b[0m\x07\x7f'");

    // A single ESC, for the singular wording. The literal is split because "b" is a hex digit and
    // would be read as part of \x1b.
    const PasteReview one(
        "a\x1b"
        "b\nc",
        true);
    EXPECT_TRUE(PasteReviewAlert::explanation(one).contains(
        "Pasting sends 1 control character as a space."));
}
