/*
 * Checks how a request from the desktop turns into a terminal tab. A list of URIs is reduced to
 * one local folder path or refused, and a granted path goes to a callback that opens the tab. The
 * fixtures build on each other: the first makes the folders, the second adds a launched
 * application and its service on a private bus. Open is called mostly from a separate process over
 * that bus, while Activate and the failing callback are tried by direct calls.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "app/desktop/ApplicationService.h"
#include "app/desktop/FolderSelection.h"
#include "app/desktop/FolderTab.h"
#include "app/entry/AppDelegate.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tests/support/ApplicationServiceCall.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/PrivateBus.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

// The folder name holds a space and an accented letter, so its URL differs from its path and a
// missing decoding step shows up.
struct FolderFixture : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        ASSERT_TRUE(folders.isValid());
        spaced = folders.filePath(QStringLiteral("with space é"));
        QDir().mkpath(spaced);
        file = folders.filePath(QStringLiteral("plain.txt"));
        // Opening for writing creates the empty file; the temporary object closes it at the end of
        // the statement.
        QFile(file).open(QIODevice::WriteOnly);
    }
    // As a file manager sends it: percent-encoded.
    QString url(const QString& path) const {
        // The encoded form is pure ASCII, so Latin-1 loses nothing: the space becomes %20 and the
        // é becomes %C3%A9.
        return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    }

    QTemporaryDir folders;
    QString spaced, file;
};

using FolderSelectionTest = FolderFixture;

}  // namespace

TEST_F(FolderSelectionTest, OneLocalFolderOnly) {
    const QString plain = folders.path();
    struct Row {
        const char* name;
        QStringList uris;
        std::optional<QString> path;
    };
    // An empty path means the list is refused. The same folder is taken with its space encoded and
    // refused with it raw, and localhost is the one host name accepted. The NUL rows matter
    // because a decoded zero byte would end the path early in C calls. In the last row the letters
    // alone already fill the limit, so the whole URL is over it.
    const Row rows[] = {
        {"folder", {url(plain)}, plain},
        {"encoded_space_and_accent", {url(spaced)}, spaced},
        {"unencoded_space", {QStringLiteral("file://") + spaced}, std::nullopt},
        {"localhost", {QStringLiteral("file://localhost") + plain}, plain},
        {"none", {}, std::nullopt},
        {"two_folders", {url(plain), url(spaced)}, std::nullopt},
        {"a_file", {url(file)}, std::nullopt},
        {"missing", {url(plain + QStringLiteral("/missing"))}, std::nullopt},
        {"other_host", {QStringLiteral("file://example.org") + plain}, std::nullopt},
        {"other_scheme", {QStringLiteral("sftp://") + plain}, std::nullopt},
        {"user", {QStringLiteral("file://me@localhost") + plain}, std::nullopt},
        {"port", {QStringLiteral("file://localhost:22") + plain}, std::nullopt},
        {"query", {url(plain) + QStringLiteral("?x=1")}, std::nullopt},
        {"fragment", {url(plain) + QStringLiteral("#top")}, std::nullopt},
        {"relative", {QStringLiteral("file:tmp")}, std::nullopt},
        {"encoded_nul", {url(plain) + QStringLiteral("%00")}, std::nullopt},
        {"encoded_nul_inside", {QStringLiteral("file:///tmp%00/x")}, std::nullopt},
        {"malformed", {QStringLiteral("file://[::1/x")}, std::nullopt},
        {"not_a_url", {QStringLiteral("%%%")}, std::nullopt},
        {"too_long",
         {url(plain) + QStringLiteral("/") +
          QString(int(FolderSelection::maximumURLBytes), QLatin1Char('a'))},
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = FolderSelection::folderPath(row.uris);
        // Has to be fatal: the comparison below reads the row's path, which is empty for the
        // refused rows.
        ASSERT_EQ(path.has_value(), row.path.has_value());
        if (path) {
            EXPECT_EQ(QString::fromStdString(*path), *row.path);
        }
    }
}

namespace {

// The application delegate launched with a bash window, and the application's service on a
// private bus, called through gdbus as a file manager would.
struct ApplicationServiceTest : FolderFixture {
    // Bash panes are chosen before the delegate launches, since launching opens the first window
    // together with its pane.
    void SetUp() override {
        FolderFixture::SetUp();
        Ombry::Testing::useBashPanes();
        delegate = std::make_unique<AppDelegate>(Ombry::Testing::testWorkspaceServices());
        delegate->applicationDidFinishLaunching();
        ASSERT_EQ(delegate->windows().size(), 1u);
        first = delegate->windows().front();
        connection = std::make_unique<QDBusConnection>(bus.connect());
        ASSERT_TRUE(service.registerOn(*connection));
    }
    void TearDown() override {
        // The object leaves the bus first, so no call can arrive while the windows close. The loop
        // walks a copy of the list, so a window that drops out of the delegate's list on closing
        // does not disturb it.
        connection->unregisterObject(ApplicationService::objectPath(ApplicationService::busName()));
        for (auto* window : std::vector<TerminalWindow*>(delegate->windows())) window->close();
    }
    // Runs gdbus against the service; answers its exit status and what it wrote.
    std::pair<int, QString> callOpen(const QString& list) {
        // Both arguments are in gdbus's text form: an array of quoted URIs and an empty dictionary
        // for the platform data.
        return Ombry::Testing::callApplicationService(bus, QStringLiteral("Open"),
                                                      {list, QStringLiteral("{}")});
    }
    // Counts the first window too, so 1 means that nothing was opened.
    int tabs() const { return int(first->tabbedWindows().size()); }

    // The order counts at destruction, which runs backwards: the service goes before the panes it
    // refers to, and the connection before its bus.
    Ombry::Testing::PrivateBus bus;
    std::unique_ptr<QDBusConnection> connection;
    std::unique_ptr<AppDelegate> delegate;
    TerminalWindow* first = nullptr;
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    // The callback reads the delegate when a call arrives, not when the service is built. That is
    // why the service can be a member although the delegate is made only in SetUp.
    ApplicationService service{openPanes, [this](const std::string& path) {
                                   return openFolderTab(path, delegate.get(), openPanes);
                               }};
};

}  // namespace

TEST_F(ApplicationServiceTest, OpenMakesOneTabInTheFolder) {
    const auto [status, output] = callOpen(QStringLiteral("['%1']").arg(url(spaced)));
    ASSERT_EQ(status, 0) << output.toStdString();
    ASSERT_EQ(tabs(), 2);
    auto* opened = qobject_cast<TerminalWindow*>(first->tabbedWindows().back());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isKeyWindow());
    // The shell itself is asked for its folder. The terminal turns the newline of the answer into
    // CR LF, which tells it from a prompt that merely shows the path.
    auto& bash = Ombry::Testing::bashOf(opened->content()->focused());
    bash.type("pwd\r");
    EXPECT_TRUE(spinUntil([&] {
        return bash.output().find(spaced.toStdString() + "\r\n") != std::string::npos;
    })) << bash.output();
}

TEST_F(ApplicationServiceTest, RefusalsOpenNothing) {
    const QString select = QString::fromLatin1(FolderSelection::selectOneFolderMessage);
    // The two-argument form fills both places in one pass. Chained calls would take the %20 inside
    // the first URL for a place marker.
    const QString lists[] = {
        QStringLiteral("['%1', '%2']").arg(url(spaced), url(folders.path())),
        QStringLiteral("['%1']").arg(url(file)),
        QStringLiteral("['file://example.org%1']").arg(folders.path()),
        QStringLiteral("['%1']").arg(url(folders.path() + QStringLiteral("/missing"))),
        QStringLiteral("['%1%00']").arg(url(folders.path())),
        QStringLiteral("['file:///%1']").arg(QString(20000, QLatin1Char('a'))),
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.left(80).toStdString());
        const auto [status, output] = callOpen(list);
        // Each refusal must reach the caller as a failed call with the same sentence and leave the
        // tab count unchanged.
        EXPECT_NE(status, 0);
        EXPECT_TRUE(output.contains(select)) << output.toStdString();
        EXPECT_EQ(tabs(), 1);
    }
    // Without a registry to keep the window (the application has not launched): nothing opens.
    EXPECT_FALSE(openFolderTab(spaced.toStdString(), nullptr, openPanes));
    EXPECT_EQ(tabs(), 1);
    // A folder the pane cannot be made in: the second sentence.
    ApplicationService failing(openPanes, [](const std::string&) { return false; });
    // The folder itself is acceptable, so the refusal can come only from the callback that returns
    // false.
    const auto refusal = failing.openFolder({url(spaced)});
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message.toStdString(), FolderSelection::couldNotOpenMessage);
}

// Activate brings an open terminal window forward and opens none; with none open, it asks for a
// new window.
TEST_F(ApplicationServiceTest, ActivateBringsTheOpenWindowForward) {
    int opened = 0;
    ApplicationService activating(
        openPanes, [](const std::string&) { return false; }, [&] { ++opened; });
    activating.Activate({});
    EXPECT_EQ(opened, 0);
    // The count is read at once, but becoming the key window may need the event loop to run.
    EXPECT_TRUE(spinUntil([&] { return first->isKeyWindow(); }));
}

TEST(ApplicationServiceActivateTest, WithoutATerminalWindowActivateOpensOne) {
    Ombry::Testing::qtApp();
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    // A window left by an earlier test would send Activate down the other path, so its absence is
    // checked first.
    ASSERT_TRUE(openPanes.terminalWindows().empty());
    int opened = 0;
    ApplicationService activating(
        openPanes, [](const std::string&) { return false; }, [&] { ++opened; });
    activating.Activate({});
    EXPECT_EQ(opened, 1);
}
