// The snippet import offscreen: the bounded read refuses FIFOs, links, oversized and bad files
// without blocking, and importing one export twice tells "Command Imported", then "Command
// Already in Library", with the library holding the command once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "OmbryLibrary/library/CommandStore.h"
#include "app/library/MiratCommandImportPanel.h"
#include "app/pane/PaneView.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"

namespace Ombry {
namespace {

namespace fs = std::filesystem;
using Failure = OmbryLibrary::MiratCommandImport::Failure;
using Texts = MiratCommandImportPanel::Texts;
// The size edge comes from the reader's own constant, so the exact and one-over cases below move
// with it if the limit changes.
constexpr std::size_t limit = OmbryLibrary::MiratCommandImport::maximumFileBytes;

// A valid export padded with spaces to the given size.
std::string exportOfSize(std::size_t size) {
    // The id is split over two adjacent literals, which the compiler joins into one UUID. Spaces
    // after the closing brace are legal JSON whitespace, so padding changes the size but not the
    // validity.
    std::string text =
        R"({"schema":"com.vareklab.mirat.command-snippets","version":2,)"
        R"("templateSyntax":"mirat-basic-v1","commands":[{"id":"0F8FAD5B-D9CB-469F-A165-)"
        R"(70867728950E","name":"Deploy","content":"echo deploy","kind":"command"}]})";
    // A size below the text's length, such as 0, returns the export unpadded; without the test the
    // unsigned subtraction would wrap to a huge count.
    if (text.size() < size) text.append(size - text.size(), ' ');
    return text;
}

struct MiratImportTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        base = fs::path(folder.path().toStdString());
        store = std::make_shared<OmbryLibrary::CommandStore>(base / "commands.json", false);
    }
    void write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test reads the file back.
        std::ofstream(base / name, std::ios::binary) << bytes;
    }
    // An empty result means the read succeeded. An exception of another type is not caught here
    // and fails the test.
    std::optional<Failure::Case> failureOf(const std::string& name) const {
        try {
            (void)MiratCommandImportPanel::readExport((base / name).string());
            return std::nullopt;
        } catch (const Failure& failure) {
            return failure.failureCase();
        }
    }

    // Declared first so that it is destroyed last: the fixture lets go of its store before the
    // folder is removed from disk.
    QTemporaryDir folder;
    fs::path base;
    std::shared_ptr<OmbryLibrary::CommandStore> store;
};

TEST_F(MiratImportTest, BoundedReadRefusesWhatIsNotASmallRegularExport) {
    write("exact.json", exportOfSize(limit));
    write("over.json", exportOfSize(limit + 1));
    write("bad.json", "{not json");
    write("wrong.json", R"({"schema":"other","version":2})");
    // A plain blocking open of a FIFO without a writer would wait here forever. The creation is
    // asserted because a FIFO that was not made would give invalidFile too, as missing.json does,
    // and the case would prove nothing.
    ASSERT_EQ(::mkfifo((base / "fifo.json").c_str(), 0600), 0);
    // The target is a file the reader accepts by itself, so a refusal can come from the link alone
    // and not from the contents.
    fs::create_symlink(base / "exact.json", base / "link.json");
    fs::create_directory(base / "folder.json");

    EXPECT_EQ(failureOf("exact.json"), std::nullopt);
    const struct {
        const char* name;
        Failure::Case expected;
    } cases[] = {
        {"over.json", Failure::Case::invalidFile},
        {"bad.json", Failure::Case::invalidFile},
        {"fifo.json", Failure::Case::invalidFile},
        {"link.json", Failure::Case::invalidFile},
        {"folder.json", Failure::Case::invalidFile},
        {"missing.json", Failure::Case::invalidFile},
        {"wrong.json", Failure::Case::unsupportedFormat},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf(c.name), c.expected) << c.name;
    EXPECT_STREQ(Failure(Failure::Case::invalidFile).what(),
                 "The selected file is not a valid Mirat command export.");
}

TEST_F(MiratImportTest, ImportingTheSameExportTwiceKeepsOneCommand) {
    Ombry::Testing::useSessionPanes(
        [](const PaneLaunchRequest&) { return std::make_shared<Testing::StubPaneSession>(); });
    auto* window = TerminalWindow::make(TabContentView::open(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {800, 500}));
    window->makeKeyAndOrderFront();
    // Offscreen no window manager activates it.
    QApplication::setActiveWindow(window->tabGroup());
    ASSERT_TRUE(Testing::spinUntil([&] { return window->isKeyWindow(); }));
    write("deploy.json", exportOfSize(0));
    TerminalWindowPanes panes{Ombry::Testing::testWorkspace()};
    MiratCommandImportPanel panel{panes};
    // Both imports get the fixture's one store, so the second meets the command that the first one
    // added.
    panel.commandStore = [this] { return store; };
    // Looked up afresh on each call, because the review and the result are told apart by what is
    // attached at that moment; null when nothing is attached.
    const auto sheet = [&] { return qobject_cast<QMessageBox*>(window->attachedSheet()); };
    // Runs one import through its two sheets and returns the text of the second. A wait that times
    // out returns a marker string, which matches neither expected text and so fails the caller's
    // comparison.
    const auto importOnce = [&]() -> QString {
        panel.importFile(*window, (base / "deploy.json").string());
        if (!Testing::spinUntil([&] { return sheet() != nullptr; })) return "no review";
        EXPECT_EQ(sheet()->text(), QString::fromUtf8(Texts::reviewMessage));
        for (auto* button : sheet()->buttons())
            if (button->text() == QString::fromUtf8(Texts::importCommand)) button->click();
        // The text is compared because a sheet alone could still be the review; the null check
        // covers a moment with no sheet attached.
        if (!Testing::spinUntil([&] {
                return sheet() && sheet()->text() != QString::fromUtf8(Texts::reviewMessage);
            }))
            return "no result";
        // Copied before the click below, which dismisses the sheet.
        const QString result = sheet()->text();
        sheet()->buttons().front()->click();
        // The next import waits for a sheet to appear, so the old one has to be gone or it would
        // be taken for the new review.
        Testing::spinUntil([&] { return sheet() == nullptr; });
        QApplication::setActiveWindow(window->tabGroup());
        return result;
    };
    EXPECT_EQ(importOnce(), QString::fromUtf8(Texts::imported));
    EXPECT_EQ(importOnce(), QString::fromUtf8(Texts::alreadyThere));
    EXPECT_EQ(store->commands().size(), 1u);
    EXPECT_FALSE(panel.busy());
    // Gone before the next test: its window, left shown, took the pointer of a later test's.
    QPointer<QWidget> group = window->tabGroup();
    window->close();
    // Closing may delete the widget or just hide it; the QPointer turns null in the first case, so
    // either ends the wait.
    EXPECT_TRUE(Testing::spinUntil([&] { return !group || !group->isVisible(); }));
}

}  // namespace
}  // namespace Ombry
