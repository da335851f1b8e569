// The activity panel offscreen after real exchanges with a broker: a snapshot oldest first that
// changes only on show and "Refresh", the status texts, the cells, and the picture kept as PNG.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLabel>
#include <QTableWidget>
#include <cstring>
#include <filesystem>

#include "OmbryLibrary/agent/TerminalMCPBroker.h"
#include "OmbryLibrary/agent/TerminalMCPWire.h"
#include "app/agent/TerminalMCPActivityPanel.h"
#include "app/tests/support/QtApp.h"
#include "OmbryLibrary/tests/support/ScopedEnvironment.h"
#include "app/tests/support/ScreenPictures.h"

namespace Ombry {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using OmbryLibrary::TerminalMCPActivity;
using OmbryLibrary::TerminalMCPBroker;
using Testing::spinUntil;

// One fixed token for the whole test: it is sent as it stands in one exchange and behind a prefix
// in the next, so the two lines differ in form and not in the pane they name.
const std::string paneToken(64, 'd');

// One exchange as a program in a pane makes it: connect, one line, read until closed.
void exchange(const std::string& socketPath, const std::string& line) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed above and at most its size less one byte is copied, so the path stays
    // terminated. A longer path would be cut short without an error here, which is one reason to
    // keep the test's folder name short.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
    // With MSG_NOSIGNAL a peer that has already closed makes the send fail the assertion instead
    // of killing the test process with SIGPIPE.
    ASSERT_EQ(::send(descriptor, line.data(), line.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(line.size()));
    ::shutdown(descriptor, SHUT_WR);
    ::close(descriptor);
}

class TerminalMCPActivityPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        char pattern[] = "/tmp/ombry-activity-panel-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        // Set before the broker is made, so whatever it derives from this variable falls inside
        // the folder that TearDown deletes.
        environment.set("XDG_RUNTIME_DIR", root.string());
        broker = TerminalMCPBroker::make(
            log,
            [](std::function<void()> work) {
                // Queued work runs only while the application's events are processed. A test that
                // slept instead of spinning would hold back what the broker hands over here.
                QMetaObject::invokeMethod(&Testing::qtApp(), std::move(work), Qt::QueuedConnection);
            },
            [](const std::string&, const std::string&) { return true; },
            [](const std::string&) { return std::optional<OmbryLibrary::TerminalMCPDelivery>(); });
    }
    void TearDown() override {
        // The broker goes first, while its folder and the changed environment are still in place.
        broker.reset();
        // The overload with an error code does not throw when something cannot be removed, so the
        // environment is still restored below.
        std::error_code ignored;
        fs::remove_all(root, ignored);
        environment.restore();
    }

    // Makes an exchange and waits for its record.
    void exchangeAndWait(const std::string& line) {
        // Counted before sending, because the record may arrive before exchange() returns. The
        // wait relies on the log growing, so it suits only the few events made here: a log that
        // keeps a limited number stops growing once it is full.
        const std::size_t before = log.entries().size();
        exchange(broker->socketPath(), line);
        ASSERT_TRUE(spinUntil([&] { return log.entries().size() > before; }, 10s));
    }

    OmbryLibrary::Testing::ScopedEnvironment environment;
    fs::path root;
    TerminalMCPActivity log;
    // Declared after the log, so it is also destroyed before it.
    std::shared_ptr<TerminalMCPBroker> broker;
};

QString cellText(const TerminalMCPActivityPanel& panel, const char* column, int row) {
    auto label = panel.cellView(QString::fromLatin1(column), row);
    return label ? label->text() : QStringLiteral("<none>");
}

TEST_F(TerminalMCPActivityPanelTest, ShowsASnapshotOfTheExchanges) {
    TerminalMCPActivityPanel panel(log);
    // Refreshing works before the panel was ever shown, and an empty log has a status text of its
    // own.
    panel.refresh();
    EXPECT_EQ(panel.statusText(), "No activity recorded.");

    // The raw string ends just after the opening quote of the value, so the pieces join to
    // {"token":"ddd…"} and a newline that ends the line.
    exchangeAndWait(R"({"token":")" + paneToken + "\"}\n");
    exchangeAndWait(
        *OmbryLibrary::TerminalMCPWire::requestLine("ombry-proposal-" + paneToken, "git status"));
    exchangeAndWait("not json\n");
    panel.show();
    ASSERT_NE(panel.panel(), nullptr);
    EXPECT_EQ(panel.panel()->windowTitle(), "Terminal MCP Activity");
    EXPECT_EQ(panel.panel()->size(), QSize(660, 340));
    ASSERT_EQ(panel.rowCount(), 3);
    EXPECT_EQ(panel.table()->rowCount(), 3);
    EXPECT_EQ(panel.statusText(), "The latest 64 events are kept until Ombry quits.");
    EXPECT_EQ(cellText(panel, "Activity", 0), "Output read");
    EXPECT_EQ(cellText(panel, "Outcome", 0), "Refused");
    EXPECT_EQ(cellText(panel, "Activity", 1), "Command proposal");
    EXPECT_EQ(cellText(panel, "Outcome", 1), "Queued for review");
    EXPECT_EQ(cellText(panel, "Activity", 2), "Unrecognized request");
    EXPECT_EQ(cellText(panel, "Outcome", 2), "Invalid or incomplete");
    // The time's text depends on the clock, so the test checks only that it is there and that the
    // tooltip repeats it.
    EXPECT_NE(cellText(panel, "Time", 0), "<none>");
    EXPECT_EQ(panel.cellView("Time", 0)->toolTip(), cellText(panel, "Time", 0));
    // The next three lines probe the edges: a column that does not exist, then row 3, one past the
    // last of rows 0 to 2, then row -1.
    EXPECT_EQ(cellText(panel, "Other", 0), "<none>");
    EXPECT_EQ(cellText(panel, "Time", 3), "<none>");
    EXPECT_EQ(cellText(panel, "Time", -1), "<none>");
    // The condition never holds, so this just processes events for 100 ms and lets pending layout
    // and painting happen before the picture is taken.
    spinUntil([] { return false; }, 100ms);
    Testing::keepPicture(panel.panel()->grab().toImage(), "terminal-mcp-activity");

    // A new event waits for "Refresh".
    exchangeAndWait("{}\n");
    // The log now holds four events, but the panel still counts the three of its snapshot.
    EXPECT_EQ(panel.rowCount(), 3);
    panel.refresh();
    EXPECT_EQ(panel.rowCount(), 4);

    // Closing drops the snapshot; showing again takes a fresh one.
    panel.panel()->close();
    EXPECT_EQ(panel.rowCount(), 0);
    EXPECT_EQ(panel.table()->rowCount(), 0);
    panel.show();
    EXPECT_EQ(panel.rowCount(), 4);
}

}  // namespace
}  // namespace Ombry
