/*
 * Drives the screenshot bar directly, through its buttons' handlers and tags, and checks what it
 * shows and what it reports. The bar keeps the current redaction and style itself and passes the
 * whole value to a callback after a change. The fixture appends these values to lists, so a test
 * can tell a change from an ignored request by the length of a list.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "app/screenshot/ScreenshotBar.h"
#include "app/tests/support/QtApp.h"

namespace Ombry {
namespace {

struct ScreenshotBarTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        bar = std::make_unique<ScreenshotBar>(true, TermPrivacy::ScreenshotRedaction{},
                                              ScreenshotStyle{});
        bar->onRedaction = [this](const TermPrivacy::ScreenshotRedaction& r) {
            redactions.push_back(r);
        };
        bar->onStyle = [this](const ScreenshotStyle& s) { styles.push_back(s); };
        bar->onHideMatching = [this](const QString& text) { hidden.push_back(text); };
        bar->onCopyText = [this](ScreenshotTextFormat f) { formats.push_back(f); };
    }

    std::unique_ptr<ScreenshotBar> bar;
    std::vector<TermPrivacy::ScreenshotRedaction> redactions;
    std::vector<ScreenshotStyle> styles;
    std::vector<QString> hidden;
    std::vector<ScreenshotTextFormat> formats;
};

TEST_F(ScreenshotBarTest, NarrowBarsHideTheNameThenTheButtonTitles) {
    // The widths shrink in two stages and then grow again; the last row shows that the name and
    // the button titles come back.
    const struct {
        int width;
        bool nameShown;
        Qt::ToolButtonStyle buttons;
    } cases[] = {
        {600, true, Qt::ToolButtonTextBesideIcon},
        {380, false, Qt::ToolButtonTextBesideIcon},
        {280, false, Qt::ToolButtonIconOnly},
        {500, true, Qt::ToolButtonTextBesideIcon},
    };
    // A child of a hidden widget does not count as visible, so the bar has to be shown before
    // isVisible means anything.
    bar->show();
    for (const auto& c : cases) {
        bar->resize(c.width, ScreenshotBar::barHeight);
        EXPECT_EQ(bar->modeLabel()->isVisible(), c.nameShown) << c.width;
        for (auto* button : {bar->optionsButton(), bar->exportButton(), bar->doneButton()})
            EXPECT_EQ(button->toolButtonStyle(), c.buttons) << c.width;
    }
}

TEST_F(ScreenshotBarTest, RedactTitleCountsTheActiveCategories) {
    // Secrets and identity are on by default, which makes two. Each call below flips one category,
    // and with none left the count disappears from the title.
    EXPECT_EQ(bar->redactButton()->text(), "Redact (2)");
    bar->redactChanged(ScreenshotBar::secretsTag);
    bar->redactChanged(ScreenshotBar::identityTag);
    EXPECT_EQ(bar->redactButton()->text(), "Redact");
    ASSERT_EQ(redactions.size(), 2u);
    EXPECT_FALSE(redactions.back().secrets);
    EXPECT_FALSE(redactions.back().identity);
    bar->redactChanged(ScreenshotBar::emailsTag);
    EXPECT_EQ(bar->redactButton()->text(), "Redact (1)");
    bar->redactChanged(42);  // no such item
    // Three known tags gave three reports; the unknown one changed nothing and reported nothing.
    EXPECT_EQ(redactions.size(), 3u);
}

TEST_F(ScreenshotBarTest, CustomWordsAreTrimmedAndEmptyPiecesDropped) {
    bar->setCustomWordsPrompt([](QWidget*, const QString& current) {
        EXPECT_EQ(current, "");
        // Split at the commas this gives four pieces: acme, a blank, prod-db-01 and an empty end.
        // Two words remain.
        return std::optional<QString>(QStringLiteral("  acme , , prod-db-01,"));
    });
    bar->redactChanged(ScreenshotBar::wordsTag);
    EXPECT_EQ(bar->redaction().words, (std::vector<std::string>{"acme", "prod-db-01"}));
    ASSERT_EQ(redactions.size(), 1u);
    // The words count as one category however many there are: two defaults plus one makes 3, while
    // the menu item counts the words themselves.
    EXPECT_EQ(bar->redactButton()->text(), "Redact (3)");
    const auto items = bar->redactButton()->menu()->actions();
    EXPECT_EQ(items.back()->text(), "Custom Words (2)…");

    // The prompt opens with the kept words joined again. An empty optional means cancelled, so the
    // list stays and no redaction is reported.
    bar->setCustomWordsPrompt([](QWidget*, const QString& current) {
        EXPECT_EQ(current, "acme, prod-db-01");
        return std::optional<QString>();  // cancelled
    });
    bar->redactChanged(ScreenshotBar::wordsTag);
    EXPECT_EQ(redactions.size(), 1u);
    EXPECT_EQ(bar->redaction().words.size(), 2u);
}

TEST_F(ScreenshotBarTest, StyleMenuMarksOneBackground) {
    bar->styleChanged(static_cast<int>(ScreenshotStyle::Background::ocean));
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles.back().background, ScreenshotStyle::Background::ocean);
    int marked = 0;
    for (QAction* item : bar->styleButton()->menu()->actions()) {
        // Backgrounds use their enum value as the tag, so items with a negative tag are passed
        // over and their check marks do not disturb the count.
        if (item->isSeparator() || item->data().toInt() < 0) continue;
        if (item->isChecked()) {
            ++marked;
            EXPECT_EQ(item->text(), "Ocean");
        }
    }
    EXPECT_EQ(marked, 1);
    // Frame and shadow start on and flip independently, leaving the chosen background as it was.
    bar->styleChanged(ScreenshotBar::frameTag);
    EXPECT_FALSE(styles.back().frame);
    bar->styleChanged(ScreenshotBar::shadowTag);
    EXPECT_FALSE(styles.back().shadow);
    EXPECT_EQ(styles.back().background, ScreenshotStyle::Background::ocean);
}

TEST_F(ScreenshotBarTest, HideMatchingIgnoresBlankTextAndClearsTheField) {
    // Blank text is neither reported nor cleared. Text with content is passed on with its spaces,
    // and then the field is emptied.
    bar->filterField()->setText(QStringLiteral("   "));
    bar->hideMatching();
    EXPECT_TRUE(hidden.empty());
    EXPECT_EQ(bar->filterField()->text(), "   ");
    bar->filterField()->setText(QStringLiteral(" deploy "));
    bar->hideMatching();
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden.front(), " deploy ");
    EXPECT_TRUE(bar->filterField()->text().isEmpty());
}

TEST_F(ScreenshotBarTest, ShowAllFollowsTheHiddenCountAndExportsNameTheirFormat) {
    bar->updateHiddenCount(0);
    EXPECT_FALSE(bar->showAllButton()->isEnabled());
    EXPECT_EQ(bar->showAllButton()->text(), "Show All");
    bar->updateHiddenCount(3);
    EXPECT_TRUE(bar->showAllButton()->isEnabled());
    EXPECT_EQ(bar->showAllButton()->text(), "Show All (3)");

    bar->copyText(QStringLiteral("markdown"));
    // This name matches none of the formats, so it is ignored and markdown remains the one entry.
    bar->copyText(QStringLiteral("rtf"));
    EXPECT_EQ(formats, std::vector{ScreenshotTextFormat::markdown});
    QStringList titles;
    for (QAction* item : bar->exportButton()->menu()->actions())
        if (!item->isSeparator()) titles << item->text();
    EXPECT_EQ(titles, (QStringList{"Copy Image", "Save Image…", "Copy as Plain Text",
                                   "Copy as Markdown", "Copy as Rich Text (HTML)"}));
    EXPECT_TRUE(bar->anonymizeBox()->isChecked());
}

}  // namespace
}  // namespace Ombry
