// Hand-off URLs on the command line: the real program forwards them to the instance that owns
// the application's name on a private session bus and ends with that instance's answer.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "app/desktop/ApplicationService.h"
#include "app/desktop/HandoffForwarding.h"
#include "app/tests/support/PrivateBus.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

TEST(HandoffForwarding, OnlyHandoffSchemesAreTaken) {
    const std::vector<std::string> arguments = {
        "Ombry",         "ombry://run?command=ls", "--verbose",    "OMBRY-DEV://run?command=pwd",
        "file:///tmp/x", "https://example.com",    "ombryx://run", "/home/someone/ombry:notes"};
    EXPECT_EQ(HandoffForwarding::urlsIn(arguments),
              (QStringList{"ombry://run?command=ls", "OMBRY-DEV://run?command=pwd"}));
    EXPECT_TRUE(HandoffForwarding::urlsIn({"ombry://run?command=ls"}).isEmpty());
}

namespace {

// A running instance: the application's service on a private bus whose hand-off handling
// records what it is given and takes it or not.
struct RunningInstance : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        connection = std::make_unique<QDBusConnection>(bus.connect());
        ASSERT_TRUE(service.registerOn(*connection));
    }
    void TearDown() override {
        connection->unregisterObject(ApplicationService::objectPath(ApplicationService::busName()));
        connection->unregisterService(ApplicationService::busName());
    }
    // Starts the program with the arguments on the private bus; its exit status and its
    // standard error, once it ended.
    std::pair<int, QString> runProgram(const QStringList& arguments) {
        QProcess program;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QString::fromUtf8(OMBRY_PROGRAM), arguments);
        // The instance answers from this event loop while the program waits for it.
        if (!spinUntil([&] { return program.state() == QProcess::NotRunning; },
                       std::chrono::seconds(60))) {
            program.kill();
            program.waitForFinished();
            return {-1, QStringLiteral("the program did not end")};
        }
        return {program.exitCode(), QString::fromUtf8(program.readAllStandardError())};
    }

    Ombry::Testing::PrivateBus bus;
    std::unique_ptr<QDBusConnection> connection;
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    QStringList received;
    bool takes = true;
    ApplicationService service{openPanes,
                               [](const std::string&) { return false; },
                               {},
                               [this](const QStringList& urls) {
                                   received << urls;
                                   return takes;
                               }};
};

}  // namespace

TEST_F(RunningInstance, TheProgramHandsItsURLToTheRunningInstanceAndEnds) {
    const QString url = QStringLiteral("ombry://run?command=touch%20marker");
    const auto [status, errors] = runProgram({url});
    EXPECT_EQ(status, 0) << errors.toStdString();
    EXPECT_EQ(received, QStringList{url});
}

TEST_F(RunningInstance, ARefusalEndsTheProgramWithTheInstancesReason) {
    takes = false;  // not a hand-off the instance takes: its folder rule refuses the list
    const auto [status, errors] = runProgram({QStringLiteral("ombry://elsewhere")});
    EXPECT_EQ(status, 1) << errors.toStdString();
    EXPECT_FALSE(errors.trimmed().isEmpty());
    EXPECT_EQ(received, QStringList{QStringLiteral("ombry://elsewhere")});
}
