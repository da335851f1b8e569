// The SSH hosts window on a real X server while its ssh configuration is read from a file that
// answers only once the test writes it (a FIFO opened for a blocking read, as a slow network
// file system holds a read): the window opens and takes typing while the read waits, and the
// configuration's hosts are listed once it ends. The waiting window is kept as a picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "app/remote/SSHHostsPanel.h"
#include "app/remote/SSHHostsView.h"
#include "app/tests/remote/SSHHostsFixture.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/WindowRemoteConnector.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

using SSHHostsConfigurationDisplayTest = Ombry::Testing::SSHHostsFixture;

bool lists(const SSHHostsModel& model, const std::string& destination) {
    for (const auto& row : model.catalog().rows())
        if (row.destination == destination) return true;
    return false;
}

TEST_F(SSHHostsConfigurationDisplayTest, TheWindowAnswersWhileTheConfigurationIsRead) {
    const auto config = home.path / ".ssh/config";
    ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
    std::atomic<bool> reading{false};
    std::atomic<bool> written{false};
    // The application's own read, off the GUI thread.
    services.readConfiguration = SSHHostsModel::machineServices().readConfiguration;
    services.readConfigurationFile = [&reading](const std::string& path) -> std::optional<std::string> {
        reading = true;
        std::ifstream file(path);  // waits for the writer
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    // The writer goes on once released, or at the latest after a while: a read that holds the
    // GUI thread then ends, and the test fails instead of hanging.
    std::promise<void> release;
    std::thread writer([&, released = release.get_future()] {
        released.wait_for(std::chrono::seconds(10));
        std::ofstream(config) << "Host slowhost\n  HostName 10.0.0.1\n";
        written = true;
    });

    Ombry::Testing::WindowRemoteConnector remote;
    SSHHostsPanel panel(remote.connector, remote.panes, services);
    panel.show();
    auto* view = panel.window()->findChild<SSHHostsView*>();
    EXPECT_FALSE(written) << "the window opened only once the configuration was read";
    EXPECT_TRUE(spinUntil([&] { return panel.window()->isVisible() && reading; }));
    QTest::keyClicks(view->search(), "slow");
    EXPECT_EQ(panel.model().query(), "slow");
    EXPECT_FALSE(written);
    EXPECT_FALSE(lists(panel.model(), "slowhost"));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(panel.window()), "ssh-hosts-reading");

    release.set_value();
    EXPECT_TRUE(spinUntil([&] { return lists(panel.model(), "slowhost"); }));
    writer.join();
    panel.window()->close();
}

}  // namespace
