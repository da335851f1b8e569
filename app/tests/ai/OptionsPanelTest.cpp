/*
 * Checks the options panel from parsed man page to typed option. A page and a command line go in,
 * the used options are marked, the search field narrows the rows, and the chosen entry's first
 * name goes to the inserter, here a recorder that appends to a list. The last part of the file
 * covers the registry, which keeps an open panel for reuse, and a page with thousands of entries.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/ManPageSource.h"
#include "app/ai/AssistantBox.h"
#include "app/ai/OptionsPanel.h"
#include "app/ai/OptionsTableModel.h"
#include "app/tests/support/QtApp.h"

namespace Ombry {
namespace {

using OmbryLibrary::ManPage;
using Testing::spinUntil;

// Seven entries, which the title and filter tests count on: an added entry or a reworded
// description changes their numbers. The page is static, so references to it stay valid in the
// case tables.
const ManPage& tarPage() {
    static const ManPage page = ManPage::parse(
        "NAME\n       tar - an archiving utility\n\nOPTIONS\n"
        "       -x, --extract, --get\n              Extract files from an archive.\n\n"
        "       -z, --gzip, --gunzip, --ungzip\n              Filter the archive through gzip.\n\n"
        "       -f, --file=ARCHIVE\n              Use archive file or device ARCHIVE.\n\n"
        "       -l, --check-links\n              Print a message if not all links are dumped.\n\n"
        "       -a, --auto-compress\n              Use archive suffix to determine the "
        "compression program.\n\n"
        "       -la    A documented pair, as some pages have.\n\n"
        "       -v, --verbose\n              Verbosely list files processed.\n");
    return page;
}

class OptionsPanelTest : public ::testing::Test {
  protected:
    // The fixture's members are constructed before SetUp runs, so a member that needs the
    // application, such as a widget, has to be created here or in the test.
    void SetUp() override { Testing::qtApp(); }
    static QStringList shownHeaders(const OptionsPanel& panel) {
        QStringList headers;
        for (int row = 0; row < panel.rows()->rowCount(); ++row)
            headers << QString::fromStdString(panel.rows()->shownEntry(row).header);
        return headers;
    }
    // No model: the assistant shows its note. Declared before the registry, which deletes its
    // panels as it goes.
    const AssistantBox::Model noModel{[] { return false; }, {}};
    OmbryLibrary::ManPageSource pages;
    OptionsPanels panels{noModel};
    std::vector<std::string> inserted;
    // The returned function holds a pointer to the fixture, and all recorders write to the same
    // list. It must not be called once the fixture is gone.
    OptionsPanel::Operation recorder() {
        return [this](const std::string& text) { inserted.push_back(text); };
    }
};

// A cluster is split into letters unless the page documents it whole: "-la" gives -l and -a on the
// plain page but stays "-la" on tar's. A long option loses its "=value", a lone "-" is no option
// while "--" is one, and a line with an unbalanced quote yields nothing.
TEST_F(OptionsPanelTest, UsedOptionsComeFromEveryTokenOfTheLine) {
    const ManPage plain = ManPage::parse("NAME\n  ls - list\n\n  -l  long\n\n  -a  all\n");
    struct Case {
        const ManPage& page;
        std::string line;
        OptionsPanel::UsedOptions used;
    };
    const std::vector<Case> cases{
        {plain, "ls -la", {"-l", "-a"}},
        {tarPage(), "ls -la", {"-la"}},  // itself a documented name
        {tarPage(), "tar --file=x.tgz -v", {"--file", "-v"}},
        {tarPage(), "cat a | tar -x", {"-x"}},  // another command's options count too
        {tarPage(), "echo \"unbalanced -z", {}},
        {tarPage(), "tar - --", {"--"}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(OptionsPanel::usedOptions(test.page, test.line), test.used) << test.line;
}

TEST_F(OptionsPanelTest, TheFilterMatchesHeadersAndDescriptionsInLowerCase) {
    OptionsPanel panel("tar", tarPage(), "tar -xzf a.tgz", recorder(), std::nullopt, noModel,
                       pages);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("tar \u2014 7 options"));
    struct Case {
        QString search;
        int rows;
    };
    const std::vector<Case> cases{
        {QStringLiteral("   \t "), 7},     // only blanks: everything
        {QStringLiteral("GZIP"), 1},       // capitals find the lower-case text
        {QStringLiteral(" archive "), 4},  // trimmed, in descriptions
        {QStringLiteral("--check"), 1},    // in the header
        {QStringLiteral("nothing like it"), 0},
    };
    for (const auto& test : cases) {
        // The filter works within setText: the row count is read straight after, with no events
        // run in between.
        panel.search()->setText(test.search);
        EXPECT_EQ(panel.rows()->rowCount(), test.rows) << test.search.toStdString();
        // The title counts the options of the page, not the rows left by the filter.
        EXPECT_EQ(panel.windowTitle(), QStringLiteral("tar \u2014 7 options"));
    }
}

// The line's "-xzf" is no documented name, so it counts as -x, -z and -f. These are the first
// three rows; -l in row 3 is the first without a mark. Column 0 holds the names and column 1 the
// description.
TEST_F(OptionsPanelTest, UsedEntriesAreMarked) {
    OptionsPanel panel("tar", tarPage(), "tar -xzf a.tgz", recorder(), std::nullopt, noModel,
                       pages);
    const QStringList flags = [&] {
        QStringList texts;
        for (int row = 0; row < panel.rows()->rowCount(); ++row)
            texts << panel.rows()->data(panel.rows()->index(row, 0), Qt::DisplayRole).toString();
        return texts;
    }();
    EXPECT_EQ(flags.size(), 7);
    EXPECT_EQ(flags[0], QStringLiteral("\u2713 -x, --extract, --get"));
    EXPECT_EQ(flags[1], QStringLiteral("\u2713 -z, --gzip, --gunzip, --ungzip"));
    EXPECT_EQ(flags[2], QStringLiteral("\u2713 -f, --file=ARCHIVE"));
    EXPECT_EQ(flags[3], QStringLiteral("-l, --check-links"));
    EXPECT_EQ(panel.rows()->data(panel.rows()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
              OptionsTableModel::accentColor());
    EXPECT_EQ(panel.rows()->data(panel.rows()->index(0, 0), Qt::FontRole).value<QFont>().weight(),
              QFont::Bold);
    EXPECT_EQ(panel.rows()->data(panel.rows()->index(3, 0), Qt::FontRole).value<QFont>().weight(),
              QFont::Medium);
    EXPECT_EQ(panel.rows()->data(panel.rows()->index(0, 1), Qt::DisplayRole).toString(),
              QStringLiteral("Extract files from an archive."));
}

TEST_F(OptionsPanelTest, ReturnAndDownFollowTheSearchField) {
    OptionsPanel panel("tar", tarPage(), "tar", recorder(), std::nullopt, noModel, pages);
    panel.show();
    // Leaves a single row, and Return acts on it although the test selects nothing.
    panel.search()->setText(QStringLiteral("gzip"));
    QTest::keyClick(panel.search(), Qt::Key_Return);
    EXPECT_EQ(inserted, std::vector<std::string>{"-z"});  // the first name of the entry

    panel.search()->setText(QStringLiteral("file"));
    // Row 1 is selected so that a jump back to the first row would show: Return would then insert
    // -x instead of -f.
    panel.table()->selectRow(1);
    QTest::keyClick(panel.search(), Qt::Key_Down);  // keeps the selection
    EXPECT_EQ(panel.table()->selectionModel()->selectedRows().front().row(), 1);
    QTest::keyClick(panel.table(), Qt::Key_Return);
    EXPECT_EQ(inserted.back(), "-f");  // rows: -x, -f and -v mention a file

    panel.search()->setText(QStringLiteral("nothing like it"));
    QTest::keyClick(panel.search(), Qt::Key_Return);
    EXPECT_EQ(inserted.size(), 2u);  // an empty list inserts nothing
}

TEST_F(OptionsPanelTest, WithoutAnInserterNothingIsTypedAndTheHintSaysLess) {
    OptionsPanel panel("tar", tarPage(), "tar", std::nullopt, std::nullopt, noModel, pages);
    EXPECT_EQ(panel.hint()->text(), QStringLiteral("From man tar."));
    // A row is selected, so the missing inserter is the only reason for nothing to be typed.
    panel.table()->selectRow(0);
    panel.insertSelected();
    EXPECT_TRUE(inserted.empty());
    // The page is still tar's: the name in the hint comes from the command passed in, not from the
    // page.
    OptionsPanel typing("ls", tarPage(), "ls", recorder(), std::nullopt, noModel, pages);
    EXPECT_EQ(typing.hint()->text(),
              QStringLiteral("From man ls. Double-click or \u21a9 inserts the option at the "
                             "prompt; nothing runs."));
}

// A second open for the same command returns the existing panel and ignores the new line, so "tar
// -v" does not replace the mark on -x.
TEST_F(OptionsPanelTest, TheRegistryRaisesTheOpenPanelUntilItCloses) {
    auto* first = panels.open("tar", tarPage(), pages, "tar -x", recorder(), std::nullopt);
    auto* again = panels.open("tar", tarPage(), pages, "tar -v", std::nullopt, std::nullopt);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->used(), OptionsPanel::UsedOptions{"-x"});  // the marks of its making
    EXPECT_EQ(panels.openCount(), 1u);
    first->close();
    // The count drops during close() itself, before any events run.
    EXPECT_EQ(panels.openCount(), 0u);
    ASSERT_TRUE(spinUntil([&] { return panels.openCount() == 0; }));
    // With the old panel closed, a new one is made and takes its marks from the new line.
    auto* made = panels.open("tar", tarPage(), pages, "tar -v", recorder(), std::nullopt);
    EXPECT_EQ(made->used(), OptionsPanel::UsedOptions{"-v"});
}

TEST_F(OptionsPanelTest, APageWithThousandsOfOptionsFiltersAndShows) {
    std::string text = "NAME\n  many - options\n\n";
    for (int index = 0; index < 3000; ++index)
        text += "  --option-" + std::to_string(index) + "  Sets option " + std::to_string(index) +
                ".\n\n";
    const ManPage many = ManPage::parse(text);
    OptionsPanel panel("many", many, "many --option-7", recorder(), std::nullopt, noModel, pages);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("many \u2014 3000 options"));
    // The space matters: names have a hyphen there, as in "--option-299", so only descriptions
    // match. "option 1299" does not contain the search text either.
    panel.search()->setText(QStringLiteral("option 299"));
    EXPECT_EQ(panel.rows()->rowCount(), 11);  // 299 and 2990..2999
}

}  // namespace
}  // namespace Ombry
