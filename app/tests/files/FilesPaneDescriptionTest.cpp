// The Files model following real bash panes through the description the application gives it:
// the folder the shell reported after a cd, the folder a pane without shell integration was
// started in, and a pane whose output reported a shell on another host.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>

#include "OmbryLibrary/files/FilesModel.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/files/FilesPaneDescription.h"
#include "app/session/OmbrySession.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ShellContext.h"

namespace Ombry {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Location = OmbryLibrary::FilesModel::Location;
using Testing::spinUntil;

// Each test starts real bash sessions in a temporary folder, types commands into them and runs the
// Qt loop until the session shows the effect. Only then does it pass filesPaneOf(*session) on,
// either to a live model through follow or to the static FilesModel::location, which needs no
// model. The fixture keeps the sessions and the model so that TearDown can end them before their
// folder goes.
class FilesPaneDescriptionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/ombry-files-pane-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        fs::create_directories(root / "project" / "src");
        std::ofstream(root / "project" / "README");
    }
    void TearDown() override {
        // A test that needs only the static location function makes no model, so the pointer may
        // be null here.
        if (model) model->close();
        for (auto& session : sessions) session->terminate();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::shared_ptr<OmbrySession> bash(bool integrated) {
        auto context = Testing::shellContext(root.string(), "/bin/bash", integrated);
        TermMux::PaneLaunchRequest request;
        request.directory = root.string();
        auto session = OmbrySession::make(request, context);
        session->start([](std::int32_t) {}, [](const TermMux::PaneHostEvent&) {});
        sessions.push_back(session);
        return session;
    }

    std::shared_ptr<OmbryLibrary::FilesModel> makeModel() {
        OmbryLibrary::FilesModel::Dependencies dependencies;
        // Queued delivery means that the work runs from the event loop and not inside the call
        // that posts it. A test therefore sees a listing finish only while spinUntil runs the
        // loop.
        dependencies.mainQueue = [](std::function<void()> work) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work),
                                      Qt::QueuedConnection);
        };
        dependencies.cacheParent = root;
        return OmbryLibrary::FilesModel::make(std::move(dependencies));
    }

    fs::path root;
    std::vector<std::shared_ptr<OmbrySession>> sessions;
    std::shared_ptr<OmbryLibrary::FilesModel> model;
};

TEST_F(FilesPaneDescriptionTest, TheModelFollowsTheFolderTheShellReported) {
    const auto session = bash(true);
    model = makeModel();
    const std::string project = (root / "project").string();
    session->sendText("cd " + project + "\r");
    // The description is taken from the session as it is at that moment, so the report has to
    // arrive before filesPaneOf is called.
    ASSERT_TRUE(spinUntil([&] { return session->history().currentDirectory() == project; }, 30s));

    model->follow(filesPaneOf(*session));
    // The location changes within follow itself, while the rows are complete only once loading
    // ends.
    EXPECT_EQ(model->location(), Location::local(project));
    ASSERT_TRUE(spinUntil([&] { return !model->loading(); }, 30s));
    ASSERT_EQ(model->rows().size(), 2u);
    // Folders come first: by name alone README would precede src.
    EXPECT_EQ(model->rows()[0].name, "src");
    EXPECT_TRUE(model->rows()[0].isDirectory);
    EXPECT_EQ(model->rows()[1].name, "README");

    const std::string src = project + "/src";
    session->sendText("cd src\r");
    ASSERT_TRUE(spinUntil([&] { return session->history().currentDirectory() == src; }, 30s));
    model->follow(filesPaneOf(*session));
    EXPECT_EQ(model->location(), Location::local(src));
}

TEST_F(FilesPaneDescriptionTest, APaneWithoutReportsShowsItsLaunchFolderAndATypedSSHNotice) {
    const auto session = bash(false);
    const auto pane = filesPaneOf(*session);
    EXPECT_EQ(pane.launchDirectory, root.string());
    EXPECT_FALSE(pane.reportedDirectory);
    EXPECT_EQ(OmbryLibrary::FilesModel::location(pane), Location::local(root.string()));

    // The shell on another host reports its folder, as one reached through a typed ssh would.
    session->sendText("printf '\\033]7;file://far.example/srv/data\\007'\r");
    // The doubled backslashes reach bash as text, so printf makes the escape and bell bytes and
    // the terminal receives the report as ordinary program output.
    ASSERT_TRUE(
        spinUntil([&] { return session->remoteContext()->currentHost() == "far.example"; }, 30s));
    EXPECT_EQ(OmbryLibrary::FilesModel::location(filesPaneOf(*session)).message,
              std::string("This pane is on far.example") +
                  OmbryLibrary::FilesModel::Texts::typedSSHAfter);
}

}  // namespace
}  // namespace Ombry
